/*
 * ListScanner pulls bytes one at a time from a stream buffer through take, which counts each
 * against the total and per-line limits, and scan groups them into values, null values or End. The
 * scanner keeps its line number, the current line's length and whether a comma would now close an
 * empty value across calls, and startLine must run after every consumed line end to keep them
 * right. readListValues drives next() until it has count values, converts each with
 * parseRealToken, and turns End, null values, bad tokens and limit errors into ListInputError
 * carrying the line and the number of values already read.
 */
#include "format/list_input.hpp"

#include "format/printable_text.hpp"
#include "format/real_token.hpp"

namespace hifus::fmt {
namespace {

using Traits = std::streambuf::traits_type;

// The line end is left out here because scan treats it apart: it advances the line count and
// reopens the separator.
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Callers peek with sgetc, so the terminator stays unread and the next scan sees the comma or line
// end itself.
bool endsValue(int c) { return c == Traits::eof() || c == '\n' || c == ',' || isBlank(c); }

}  // namespace

int ListScanner::take() {
    const int c = in_.sbumpc();
    if (c == Traits::eof()) return c;
    // EOF is never counted; a line end counts toward maxInput but not toward maxLine. valuesRead
    // is 0 here and is filled in by readListValues.
    if (++consumed_ > limits_.maxInput) {
        throw ListInputError(ListInputError::Kind::InputTooLong, {}, line_, 0,
                             "more than " + std::to_string(limits_.maxInput) + " bytes");
    }
    if (c != '\n' && ++lineLength_ > limits_.maxLine) {
        throw ListInputError(ListInputError::Kind::LineTooLong, {}, line_, 0,
                             "line " + std::to_string(line_) + " is longer than " +
                                 std::to_string(limits_.maxLine) + " characters");
    }
    return c;
}

void ListScanner::startLine() {
    ++line_;
    lineLength_ = 0;
    // Reopening the separator makes a comma that starts a line a null value: "1,\n,2" gives Value,
    // NullValue, Value.
    separatorOpen_ = true;
}

ListScanner::Item ListScanner::next() { return scan(false); }

ListScanner::Item ListScanner::nextOnLine() { return scan(true); }

ListScanner::Item ListScanner::scan(bool stopAtLineEnd) {
    for (;;) {
        const int c = take();
        if (c == Traits::eof()) return Item::End;
        if (c == '\n') {
            startLine();
            if (stopAtLineEnd) return Item::End;
        } else if (isBlank(c)) {
        } else if (c == ',') {
            // After a NullValue the separator stays open, so "1,,,2" gives Value, NullValue,
            // NullValue, Value.
            if (separatorOpen_) {
                itemLine_ = line_;
                return Item::NullValue;
            }
            separatorOpen_ = true;
        } else {
            itemLine_ = line_;
            text_.assign(1, static_cast<char>(c));
            while (!endsValue(in_.sgetc())) {
                // The size is checked before each append, so a value of exactly maxValue
                // characters passes and the error comes only when one more character would follow.
                if (text_.size() == limits_.maxValue) {
                    throw ListInputError(ListInputError::Kind::ValueTooLong, text_.substr(0, 64), line_, 0,
                                         "line " + std::to_string(line_) + ": a value longer than " +
                                             std::to_string(limits_.maxValue) + " characters: '" +
                                             printableText(text_) + "'");
                }
                text_.push_back(static_cast<char>(take()));
            }
            // Closing the separator lets one following comma separate values instead of making an
            // empty one.
            separatorOpen_ = false;
            return Item::Value;
        }
    }
}

void ListScanner::skipRestOfLine() {
    // At EOF this returns without calling startLine, so the line count stays on the last line.
    for (int c = take(); c != Traits::eof(); c = take()) {
        if (c == '\n') {
            startLine();
            return;
        }
    }
}

std::string ListScanner::takeRestOfLine() {
    std::string rest;
    for (int c = take(); c != Traits::eof(); c = take()) {
        if (c == '\n') {
            startLine();
            break;
        }
        rest.push_back(static_cast<char>(c));
    }
    return rest;
}

std::vector<ListValue> readListValues(std::istream& in, int count, const ListLimits& limits) {
    ListScanner scan(*in.rdbuf(), limits);
    return readListValues(scan, count, {});
}

// values is taken by value so a read continued on the same scanner keeps what came before; a count
// already reached returns at once.
std::vector<ListValue> readListValues(ListScanner& scan, int count, std::vector<ListValue> values) {
    while (static_cast<int>(values.size()) < count) {
        const int read = static_cast<int>(values.size());
        ListScanner::Item item;
        try {
            item = scan.next();
        } catch (ListInputError& error) {
            // Scanner errors carry no count of their own, so it is added here before rethrowing.
            error.valuesRead = read;
            throw;
        }
        if (item == ListScanner::Item::End) {
            throw ListInputError(ListInputError::Kind::EndOfInput, {}, scan.line(), read,
                                 "input ended after " + std::to_string(read) + " of " + std::to_string(count) +
                                     " numbers");
        }
        if (item == ListScanner::Item::NullValue) {
            throw ListInputError(ListInputError::Kind::EmptyValue, {}, scan.line(), read,
                                 "empty value between commas after " + std::to_string(read) + " numbers");
        }
        const auto value = parseRealToken(scan.text());
        if (!value) {
            throw ListInputError(ListInputError::Kind::NotANumber, std::string(scan.text()), scan.line(), read,
                                 "'" + printableText(scan.text()) + "' is not a number");
        }
        // text() is only valid until the next scan call, so it is copied into the result.
        values.push_back({std::string(scan.text()), *value});
    }
    return values;
}

}  // namespace hifus::fmt
