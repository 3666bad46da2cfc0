#include "format/list_input.hpp"

#include "format/real_token.hpp"

namespace hifus::fmt {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<std::string_view> ListLine::next() {
    while (pos_ < line_.size()) {
        const char c = line_[pos_];
        if (isBlank(c)) {
            ++pos_;
        } else if (c == ',') {
            ++pos_;
            if (separatorOpen_) return std::string_view();
            separatorOpen_ = true;
        } else {
            const std::size_t start = pos_;
            while (pos_ < line_.size() && !isBlank(line_[pos_]) && line_[pos_] != ',') ++pos_;
            separatorOpen_ = false;
            return line_.substr(start, pos_ - start);
        }
    }
    return std::nullopt;
}

std::vector<ListValue> readListValues(std::istream& in, int count) {
    std::vector<ListValue> values;
    std::string line;
    while (static_cast<int>(values.size()) < count) {
        if (!std::getline(in, line)) {
            throw ListInputError(ListInputError::Kind::EndOfInput, {}, static_cast<int>(values.size()),
                                 "input ended after " + std::to_string(values.size()) + " of " +
                                     std::to_string(count) + " numbers");
        }
        ListLine walk(line);
        while (const std::optional<std::string_view> next = walk.next()) {
            const std::string_view token = *next;
            const int read = static_cast<int>(values.size());
            if (token.empty()) {
                throw ListInputError(ListInputError::Kind::EmptyValue, {}, read,
                                     "empty value between commas after " + std::to_string(read) + " numbers");
            }
            const auto value = parseRealToken(token);
            if (!value) {
                throw ListInputError(ListInputError::Kind::NotANumber, std::string(token), read,
                                     "'" + std::string(token) + "' is not a number");
            }
            values.push_back({std::string(token), *value});
            if (static_cast<int>(values.size()) == count) break;
        }
    }
    return values;
}

}  // namespace hifus::fmt
