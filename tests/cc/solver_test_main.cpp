// The main of the test programs that run the coupled-channels solver: GSL's
// handler goes off before any test, as in every program's main.
#include <gtest/gtest.h>

#include "cc/gsl_errors.hpp"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    hifus::cc::turnOffGslErrorHandler();
    return RUN_ALL_TESTS();
}
