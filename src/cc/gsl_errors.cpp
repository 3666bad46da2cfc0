/*
 * Turns off GSL's aborting error handler, so that failing calls return status codes.
 */
#include "cc/gsl_errors.hpp"

#include <gsl/gsl_errno.h>

namespace hifus::cc {

void turnOffGslErrorHandler() { gsl_set_error_handler_off(); }

}  // namespace hifus::cc
