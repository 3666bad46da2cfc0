/*
 * Program entry: turns off GSL's error handler, cleans temporary files on signals, then runs
 * ccMain.
 */
#include <iostream>

#include "cc/gsl_errors.hpp"
#include "cc_program/cc_main.hpp"
#include "commit/output_commit.hpp"

int main(int argc, char** argv) {
    hifus::cc::turnOffGslErrorHandler();
    hifus::removeTemporaryFilesOnSignals();
    return hifus::cc::ccMain(argc, argv, std::cout, std::cerr);
}
