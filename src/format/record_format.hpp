#pragma once

#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hifus::fmt {

// One item of a formatted write: a real for an F field, an integer for an I
// field.
struct Value {
    Value(double real) : real(real) {}
    Value(int integer) : integer(integer), isInteger(true) {}
    Value(long long integer) : integer(integer), isInteger(true) {}

    double real = 0.0;
    long long integer = 0;
    bool isInteger = false;
};

// A Fortran-style format of literal texts, Fw.d and Iw fields, written as
// "('alpha=',F12.4)" or "6F12.2". When the items outnumber the fields the
// record ends and the format starts again from its first element; when they
// run out the record ends at the next field that has no value.
class RecordFormat {
public:
    explicit RecordFormat(std::string_view text);

    void write(std::ostream& out, std::span<const Value> items) const;
    void write(std::ostream& out, std::initializer_list<Value> items) const {
        write(out, std::span<const Value>(items.begin(), items.size()));
    }

private:
    struct Element {
        enum class Kind { Literal, Real, Integer } kind;
        std::string literal;
        int width = 0;
        int decimals = 0;
    };

    std::vector<Element> elements_;
    int fieldCount_ = 0;
};

}  // namespace hifus::fmt
