#pragma once

namespace hifus::fmt {

// The rule line that separates the blocks of XSECOUT.DAT and Deff.DAT.
inline constexpr const char* kRule = "======================================================";

}  // namespace hifus::fmt
