#include <iostream>

#include "cc_program/cc_main.hpp"
#include "commit/output_commit.hpp"

int main(int argc, char** argv) {
    hifus::removeTemporaryFilesOnSignals();
    return hifus::cc::ccMain(argc, argv, std::cout, std::cerr);
}
