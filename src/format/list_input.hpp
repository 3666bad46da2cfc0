#pragma once

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hifus::fmt {

// The values of one line of list-directed input, in order. Blanks, tabs, a
// carriage return and commas separate them; two commas with only blanks
// between (or a comma opening the line) leave an empty value, which Fortran
// calls a null value. Walks the line in place: the mass table has thousands.
class ListLine {
public:
    explicit ListLine(std::string_view line) : line_(line) {}

    // The next value (empty for a null value), or nothing at the end of the line.
    std::optional<std::string_view> next();

private:
    std::string_view line_;
    std::size_t pos_ = 0;
    bool separatorOpen_ = true;  // a comma here would close an empty value
};


struct ListValue {
    std::string text;  // as typed
    double value = 0.0;
};

class ListInputError : public std::runtime_error {
public:
    enum class Kind { EndOfInput, NotANumber, EmptyValue };
    ListInputError(Kind kind, std::string token, int valuesRead, const std::string& message)
        : std::runtime_error(message), kind(kind), token(std::move(token)), valuesRead(valuesRead) {}

    Kind kind;
    std::string token;
    int valuesRead;
};

// One list-directed read of `count` reals: the values may span several lines,
// and what follows the last of them on its line is ignored.
std::vector<ListValue> readListValues(std::istream& in, int count);

}  // namespace hifus::fmt
