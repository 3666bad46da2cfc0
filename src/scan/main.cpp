#include <iostream>

#include "commit/output_commit.hpp"
#include "scan/scan.hpp"

// Sets up removal of temporary files on signals, unties C++ streams from C stdio, and runs the
// scan with messages to standard error.
int main(int argc, char** argv) {
    hifus::removeTemporaryFilesOnSignals();
    std::ios::sync_with_stdio(false);
    return hifus::scan::scanMain(argc, argv, std::cerr);
}
