#pragma once

#include <string>

namespace hifus {

// Something a run computed but cannot vouch for, said in words. `code` names
// the kind for programs (stable, lower-case words joined by hyphens); `text`
// is the sentence a person reads, without any program's name in front.
struct Warning {
    std::string code;
    std::string text;
};

}  // namespace hifus
