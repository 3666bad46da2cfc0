#pragma once
#include <stdexcept>

namespace hifus {

// The base of every error that a user's input or files can cause: the programs,
// the Python module and the web page catch input errors in one place.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace hifus
