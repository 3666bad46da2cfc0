#include "format/list_input.hpp"

#include "format/real_token.hpp"

namespace hifus::fmt {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::vector<std::string_view> splitListLine(std::string_view line) {
    std::vector<std::string_view> values;
    std::size_t i = 0;
    bool separatorOpen = true;  // a comma here would close an empty value
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
        } else if (line[i] == ',') {
            if (separatorOpen) values.emplace_back();
            separatorOpen = true;
            ++i;
        } else {
            const std::size_t start = i;
            while (i < line.size() && !isBlank(line[i]) && line[i] != ',') ++i;
            values.push_back(line.substr(start, i - start));
            separatorOpen = false;
        }
    }
    return values;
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
        for (std::string_view token : splitListLine(line)) {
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
