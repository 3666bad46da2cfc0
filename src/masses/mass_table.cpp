#include "masses/mass_table.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "format/list_input.hpp"
#include "format/real_token.hpp"

namespace hifus {
namespace {

constexpr int kValuesPerRecord = 4;

std::string where(const std::string& name, int line) { return name + ", line " + std::to_string(line) + ": "; }

MassExcessRecord toRecord(const std::array<double, kValuesPerRecord>& values) {
    return {values[0], values[1], values[2], values[3]};
}

}  // namespace

MassTable MassTable::parse(std::string_view text, const std::string& name) {
    MassTable table;
    table.name_ = name;

    std::array<double, kValuesPerRecord> values{};
    int valuesRead = 0;
    std::string_view lastToken;
    int lastTokenLine = 0;

    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        // A record starts on a fresh line; what follows its fourth value on
        // that line is never converted.
        fmt::ListLine walk(line);
        while (const std::optional<std::string_view> next = walk.next()) {
            const std::string_view token = *next;
            if (token.empty()) {
                // Fortran would leave the variable as the previous record set
                // it: silently wrong, so refused.
                throw MassTableError(where(name, lineNumber) + "empty value (two commas with nothing between) " +
                                     "where value " + std::to_string(valuesRead + 1) + " of a record is expected");
            }
            const std::optional<double> value = fmt::parseRealToken(token);
            if (!value) {
                throw MassTableError(where(name, lineNumber) + "'" + std::string(token) + "' is not a number");
            }
            values[valuesRead++] = *value;
            lastToken = token;
            lastTokenLine = lineNumber;
            if (valuesRead == kValuesPerRecord) {
                table.records_.push_back(toRecord(values));
                valuesRead = 0;
                break;
            }
        }
    }
    if (valuesRead != 0) {
        throw MassTableError(where(name, lastTokenLine) + "the table ends inside a record: '" + std::string(lastToken) +
                             "' is value " + std::to_string(valuesRead) + " of " +
                             std::to_string(kValuesPerRecord));
    }
    return table;
}

MassTable MassTable::load(const std::filesystem::path& path) {
    const std::string name = path.lexically_normal().string();
    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::status(path, statusError);
    if (status.type() == std::filesystem::file_type::not_found) {
        MassTable table;
        table.name_ = name;
        table.missing_ = true;
        return table;
    }

    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (in.is_open() && !std::filesystem::is_directory(status)) {
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.bad()) return parse(text, name);
    }
    const std::string reason = errno != 0 ? std::strerror(errno)
                               : std::filesystem::is_directory(status) ? "it is a directory"
                                                                       : "unknown reason";
    throw MassTableError("cannot read " + name + ": " + reason);
}

std::optional<double> MassTable::massExcess(double A, double Z) const {
    for (const MassExcessRecord& record : records_) {
        if (record.A == A && record.Z == Z) {
            return record.firstChoice != 0.0 ? record.firstChoice : record.secondChoice;
        }
    }
    return std::nullopt;
}

}  // namespace hifus
