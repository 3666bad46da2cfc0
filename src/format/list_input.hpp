#pragma once

#include <cstdint>
#include <istream>
#include <limits>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace hifus::fmt {

// Bounds on outside input, so that endless or binary input ends in a clear
// error instead of exhausting memory. Real values are a few dozen characters,
// table lines under a hundred.
struct ListLimits {
    std::size_t maxValue = 1024;        // characters of one value
    std::size_t maxLine = 64 * 1024;    // characters of one line, its line end not counted
    std::uint64_t maxInput = std::numeric_limits<std::uint64_t>::max();  // bytes in all
};

class ListInputError : public std::runtime_error {
public:
    enum class Kind { EndOfInput, NotANumber, EmptyValue, ValueTooLong, LineTooLong, InputTooLong };
    ListInputError(Kind kind, std::string token, long line, int valuesRead, const std::string& message)
        : std::runtime_error(message), kind(kind), token(std::move(token)), line(line), valuesRead(valuesRead) {}

    Kind kind;
    std::string token;  // raw bytes; for a value that is too long, its start
    long line;          // 1-based line of the input where it went wrong
    int valuesRead;
};

// The values of list-directed input as they stream in, one at a time, in
// bounded memory. Blanks, tabs, carriage returns and commas separate them; two
// commas with only blanks between (or a comma opening a line) leave an empty
// value, which Fortran calls a null value. Limits that are exceeded throw
// ListInputError (ValueTooLong, LineTooLong, InputTooLong); a failing read
// throws whatever the stream buffer throws.
class ListScanner {
public:
    enum class Item { Value, NullValue, End };

    ListScanner(std::streambuf& in, const ListLimits& limits) : in_(in), limits_(limits) {}

    // The next item; for a value, text() holds it until the next call.
    Item next();
    std::string_view text() const { return text_; }
    // The line of the item last returned.
    long line() const { return itemLine_; }
    // The next item on the current line: End when the line ends first (its
    // line end is then consumed) or the input does.
    Item nextOnLine();
    // Passes over the rest of the current line without reading values there.
    void skipRestOfLine();
    // The rest of the current line as it stands, its line end consumed and
    // not included.
    std::string takeRestOfLine();

private:
    Item scan(bool stopAtLineEnd);
    int take();  // the next byte, counted against the limits, or EOF
    void startLine();

    std::streambuf& in_;
    ListLimits limits_;
    std::string text_;
    long line_ = 1;
    long itemLine_ = 1;
    std::size_t lineLength_ = 0;
    std::uint64_t consumed_ = 0;
    bool separatorOpen_ = true;  // a comma here would close an empty value
};

struct ListValue {
    std::string text;  // as typed
    double value = 0.0;
};

// One list-directed read of `count` reals: the values may span several lines,
// and what follows the last of them on its line is not read.
std::vector<ListValue> readListValues(std::istream& in, int count, const ListLimits& limits = {});

// The same read continued on `scan`, `values` already read.
std::vector<ListValue> readListValues(ListScanner& scan, int count, std::vector<ListValue> values);

}  // namespace hifus::fmt
