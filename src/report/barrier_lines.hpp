#pragma once

#include "format/record_format.hpp"

namespace hifus::report {

// Bm and Bmp print the same on the console and at the end of Deff.DAT.
inline const fmt::RecordFormat& meanBarrierLine() {
    static const fmt::RecordFormat line("('Mean value of barrier by Deff: Bm = ',F12.4)");
    return line;
}

inline const fmt::RecordFormat& mostProbableBarrierLine() {
    static const fmt::RecordFormat line("('Most probable barrier height : Bmp= ',F12.4)");
    return line;
}

}  // namespace hifus::report
