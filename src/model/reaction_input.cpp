#include "model/reaction_input.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "format/fd_input_buffer.hpp"
#include "format/list_input.hpp"
#include "format/printable_text.hpp"
#include "masses/element_tables.hpp"

namespace hifus {
namespace {

constexpr std::array<const char*, 4> kNames = {"A1", "Z1", "A2", "Z2"};
constexpr const char* kExpected = "expected four numbers A1, Z1, A2, Z2 (projectile, then target)";
constexpr const char* kSource = "standard input";

// Four numbers fit in a few lines; a flood of blank lines must still end.
fmt::ListLimits consoleLimits() {
    fmt::ListLimits limits;
    limits.maxInput = 1024 * 1024;
    return limits;
}

// A value as typed, fit for a one-line message.
std::string shown(const std::string& text) { return fmt::printableText(text); }

void checkNucleus(const fmt::ListValue& mass, const char* massName, const fmt::ListValue& charge,
                  const char* chargeName) {
    if (mass.value < 1.0) {
        throw InputError(std::string("mass number ") + massName + " = " + shown(mass.text) + " is below 1");
    }
    // Compared in double: the integer part indexes the element tables.
    const double element = std::trunc(charge.value);
    if (element < 1.0 || element > kHeaviestElement) {
        throw InputError(std::string("charge number ") + chargeName + " = " + shown(charge.text) +
                         " is outside 1 to 110 (its integer part names the element)");
    }
    if (charge.value > mass.value) {
        throw InputError(std::string("charge number ") + chargeName + " = " + shown(charge.text) +
                         " is above mass number " + massName + " = " + shown(mass.text));
    }
}

// The values of a reaction, each with the text its messages quote.
void validate(const std::vector<fmt::ListValue>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i].value)) {
            throw InputError(std::string(kNames[i]) + " = " + shown(values[i].text) + " is not a finite number");
        }
    }
    checkNucleus(values[0], "A1", values[1], "Z1");
    checkNucleus(values[2], "A2", values[3], "Z2");
}

std::string shortestText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

void validateReaction(const Reaction& reaction) {
    std::vector<fmt::ListValue> values;
    for (const double value : {reaction.A1, reaction.Z1, reaction.A2, reaction.Z2}) {
        values.push_back({shortestText(value), value});
    }
    validate(values);
}

Reaction readReaction(std::istream& in) {
    std::vector<fmt::ListValue> values;
    try {
        values = fmt::readListValues(in, 4, consoleLimits());
    } catch (const fmt::ReadError& error) {
        throw InputError(error.what());
    } catch (const fmt::ListInputError& error) {
        const std::string line = std::string(kSource) + ", line " + std::to_string(error.line) + ": ";
        switch (error.kind) {
            case fmt::ListInputError::Kind::EndOfInput:
                throw InputError("input ended after " + std::to_string(error.valuesRead) + " of 4 numbers; " +
                                 kExpected);
            case fmt::ListInputError::Kind::NotANumber:
                throw InputError(std::string(kNames[static_cast<std::size_t>(error.valuesRead)]) + " = '" +
                                 shown(error.token) + "' is not a number; " + kExpected);
            case fmt::ListInputError::Kind::EmptyValue:
                throw InputError(std::string(kNames[static_cast<std::size_t>(error.valuesRead)]) +
                                 " is empty (two commas in a row); " + kExpected);
            case fmt::ListInputError::Kind::ValueTooLong:
                throw InputError(line + kNames[static_cast<std::size_t>(error.valuesRead)] + " is longer than " +
                                 std::to_string(consoleLimits().maxValue) + " characters: '" +
                                 shown(error.token) + "'; " + kExpected);
            case fmt::ListInputError::Kind::LineTooLong:
                throw InputError(line + "the line is longer than " + std::to_string(consoleLimits().maxLine) +
                                 " characters; " + kExpected);
            case fmt::ListInputError::Kind::InputTooLong:
                throw InputError(std::string(kSource) + ": no four numbers in its first " +
                                 std::to_string(consoleLimits().maxInput) + " bytes; " + kExpected);
        }
        throw;
    }
    validate(values);
    return Reaction{values[0].value, values[1].value, values[2].value, values[3].value};
}

}  // namespace hifus
