#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "model/run_result.hpp"

namespace hifus {

// The columns of a result row, in order; units: MeV for energies, Q-values
// and Q_unc, fm for radii, MeV/fm^2 for hw, 1/fm for alpha. Q_unc_source is
// evaluated, model or none (Q_unc then empty); masses names the mass table
// (ame1995, ame2020 or the file read) and masses_hash is its content hash.
inline constexpr std::string_view kCsvHeader =
    "line,reaction,A1,Z1,A2,Z2,status,B0,R0,hw,Q,Q0,gamma,alpha,Bm,Bmp,Estar,Bbs,Rbs,Bfu,Bint,Bprox,Rprox,Bws,Rfus,"
    "Bmean_exp,Rfus_exp,Q_unc,Q_unc_source,masses,masses_hash,warnings,error";

// The shortest text that reads back to the same double.
std::string csvNumber(double value);

// A field as RFC 4180 writes it: quoted, with doubled quotes, only when it
// holds a comma, a quote or a line break.
std::string csvField(std::string_view text);

// The reaction as the output files name it: "16O+208Pb", mass numbers
// truncated toward zero.
std::string reactionText(const Reaction& reaction);

// One row, with its line end, for the reaction of input line `line`. Status
// is "warning" when the run warned; a non-empty `error` (a failure after the
// computation, such as an output file that could not be written) makes it
// "error" and keeps the values.
std::string csvRow(long line, const RunResult& run, std::string_view error = {});

// The row of a line that is not a reaction: only the line, the status and
// the message.
std::string csvErrorRow(long line, std::string_view error);

}  // namespace hifus
