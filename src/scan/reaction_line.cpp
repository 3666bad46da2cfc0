#include "scan/reaction_line.hpp"

#include "model/reaction_input.hpp"

namespace hifus::scan {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view content(std::string_view line) {
    if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

}  // namespace

bool isReactionLine(std::string_view line) { return !content(line).empty(); }

ReactionLine parseReactionLine(std::string_view line) {
    const std::string_view text = content(line);
    if (text.empty()) return {};
    ReactionLine parsed;
    try {
        parsed.reaction = parseReaction(text);
        parsed.kind = ReactionLine::Kind::Reaction;
    } catch (const InputError& error) {
        parsed.kind = ReactionLine::Kind::Error;
        parsed.error = error.what();
    }
    return parsed;
}

}  // namespace hifus::scan
