#pragma once

#include <charconv>
#include <string>

namespace hifus::fmt {

// Shortest text that reads back as the same double ("16", "16.5", "0.5").
inline std::string shortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace hifus::fmt
