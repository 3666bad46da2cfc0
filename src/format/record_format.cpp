/*
 * FormatParser is a cursor over the format text. The constructor reads either a quoted literal or
 * a field of the form [repeat]letter width[.decimals], and turns each repeat into separate
 * elements. Commas, blanks and parentheses are all skipped alike, so parentheses do no grouping.
 * write walks the elements and uses up one item per field. When the elements run out while items
 * remain, it ends the record and starts again from the first element. When the items run out, the
 * record ends at the next field that has no value.
 */
#include "format/record_format.hpp"

#include <cctype>
#include <ostream>
#include <stdexcept>

#include "format/fixed_field.hpp"

namespace hifus::fmt {
namespace {

class FormatParser {
public:
    explicit FormatParser(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipSeparators();
        return pos_ >= text_.size();
    }

    // Only meaningful after atEnd() returned false, which also moved pos_ past any separators.
    char peek() const { return text_[pos_]; }

    // A quoted literal, '' standing for one quote.
    std::string literal() {
        // The opening quote is consumed here; inside, a doubled quote reads as one, so 'it''s'
        // gives it's.
        const char quote = text_[pos_++];
        std::string value;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c != quote) {
                value += c;
            } else if (pos_ < text_.size() && text_[pos_] == quote) {
                value += quote;
                ++pos_;
            } else {
                return value;
            }
        }
        fail("unterminated literal");
    }

    int number(int fallback) {
        // A missing number yields the fallback, so the repeat defaults to 1 and a width or decimal
        // count left out is 0.
        if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_]))) return fallback;
        int value = 0;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = value * 10 + (text_[pos_++] - '0');
        }
        return value;
    }

    char letter() {
        if (pos_ >= text_.size()) fail("missing edit descriptor");
        // Upper-cased so that f12.4 and F12.4 are the same descriptor.
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++])));
    }

    void expect(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) fail(std::string("expected '") + c + "'");
        ++pos_;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw std::invalid_argument("bad record format \"" + std::string(text_) + "\": " + what);
    }

private:
    void skipSeparators() {
        while (pos_ < text_.size() && (text_[pos_] == ',' || text_[pos_] == ' ' || text_[pos_] == '(' ||
                                       text_[pos_] == ')')) {
            ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

RecordFormat::RecordFormat(std::string_view text) {
    FormatParser parser(text);
    while (!parser.atEnd()) {
        if (parser.peek() == '\'' || parser.peek() == '"') {
            elements_.push_back({Element::Kind::Literal, parser.literal()});
            continue;
        }
        // For "6F12.2": the repeat is 6, the letter F, the width 12, then '.' and 2 decimals,
        // which gives six Real elements.
        const int repeat = parser.number(1);
        const char kind = parser.letter();
        const int width = parser.number(0);
        if (kind == 'F') {
            parser.expect('.');
            const int decimals = parser.number(0);
            for (int i = 0; i < repeat; ++i) elements_.push_back({Element::Kind::Real, {}, width, decimals});
        } else if (kind == 'I') {
            for (int i = 0; i < repeat; ++i) elements_.push_back({Element::Kind::Integer, {}, width, 0});
        } else {
            parser.fail(std::string("unsupported edit descriptor '") + kind + "'");
        }
        // Only fields are counted, never literals, so a format made only of literals leaves this
        // at 0.
        fieldCount_ += repeat;
    }
}

// Example, format "('a=',F5.1)" with items {1.0, 2.0}: the first pass writes "a=  1.0", then
// restarts and writes "a=  2.0" and stops, since no items are left.
void RecordFormat::write(std::ostream& out, std::span<const Value> items) const {
    std::size_t next = 0;
    std::string record;
    for (;;) {
        for (const Element& element : elements_) {
            if (element.kind == Element::Kind::Literal) {
                record += element.literal;
                continue;
            }
            // Literals before this field are already in the record, so they are written even
            // though this field stays empty; with no items at all, the record is just the leading
            // literals.
            if (next == items.size()) {
                out << record << '\n';
                return;
            }
            const Value& item = items[next++];
            if (element.kind == Element::Kind::Real) {
                record += fixedField(item.isInteger ? static_cast<double>(item.integer) : item.real, element.width,
                                     element.decimals);
            } else {
                if (!item.isInteger) throw std::invalid_argument("integer field given a real value");
                record += integerField(item.integer, element.width);
            }
        }
        // Format exhausted: another record only if items remain.
        out << record << '\n';
        // Without the fieldCount_ check, a format with only literals would never consume an item
        // and would repeat its record endlessly.
        if (next == items.size() || fieldCount_ == 0) return;
        record.clear();
    }
}

}  // namespace hifus::fmt
