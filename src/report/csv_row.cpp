#include "report/csv_row.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "model/element_tables.hpp"

namespace hifus {
namespace {

// Truncated toward zero; kept in range because the charge of a validated
// reaction is, and the mass number is only printed.
std::string truncatedText(double value) {
    const double whole = std::trunc(value);
    if (std::fabs(whole) < 1e15) return std::to_string(static_cast<long long>(whole));
    return csvNumber(whole);
}

std::string symbol(double Z) {
    std::string text(elementSymbol(static_cast<int>(std::trunc(Z))));
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void addNumber(std::string& row, double value) {
    row += ',';
    row += csvNumber(value);
}

void addEmpty(std::string& row, int count) { row.append(static_cast<std::size_t>(count), ','); }

}  // namespace

std::string csvNumber(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 32 characters hold any double
    return std::string(buffer, end);
}

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string reactionText(const Reaction& reaction) {
    return truncatedText(reaction.A1) + symbol(reaction.Z1) + "+" + truncatedText(reaction.A2) + symbol(reaction.Z2);
}

std::string csvRow(long line, const RunResult& run, std::string_view error) {
    const Reaction& r = run.reaction;
    std::string row = std::to_string(line);
    row += ',';
    row += csvField(reactionText(r));
    for (const double value : {r.A1, r.Z1, r.A2, r.Z2}) addNumber(row, value);
    row += !error.empty() ? ",error" : run.warnings.empty() ? ",ok" : ",warning";

    const BarrierParams& barrier = run.search.barrier;
    for (const double value : {barrier.B0, barrier.R0, barrier.hw, run.Q}) addNumber(row, value);
    if (run.reference) {
        addNumber(row, run.reference->Q0);
        addNumber(row, run.reference->gamma);
    } else {
        addEmpty(row, 2);
    }
    const ExcitationResult& x = run.excitation;
    for (const double value : {x.alpha, x.Bm, x.Bmp, run.Estar}) addNumber(row, value);
    const PotentialBarriers& b = run.potentials.barriers;
    for (const double value : {b.Bbs, b.Rbs, b.Bfu, b.Bint, b.Bprox, b.Rprox, b.Bws, b.Rfus}) addNumber(row, value);
    if (run.potentials.measured) {
        addNumber(row, run.potentials.measured->Bmean);
        addNumber(row, run.potentials.measured->Rfus);
    } else {
        addEmpty(row, 2);
    }
    if (run.QuncSource != QUncertaintySource::None) {
        addNumber(row, run.Qunc);
    } else {
        addEmpty(row, 1);
    }
    row += ',';
    row += toString(run.QuncSource);
    row += ',';
    row += csvField(run.masses);
    row += ',';
    row += run.massesHash;

    std::string warnings;
    for (const Warning& warning : run.warnings) {
        if (!warnings.empty()) warnings += "; ";
        warnings += warning.text;
    }
    row += ',';
    row += csvField(warnings);
    row += ',';
    row += csvField(error);
    row += '\n';
    return row;
}

std::string csvErrorRow(long line, std::string_view error) {
    std::string row = std::to_string(line);
    addEmpty(row, 5);  // reaction, A1, Z1, A2, Z2
    row += ",error";
    addEmpty(row, 25);  // B0 .. warnings
    row += ',';
    row += csvField(error);
    row += '\n';
    return row;
}

}  // namespace hifus
