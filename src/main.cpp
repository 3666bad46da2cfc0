#include <iostream>

#include "driver/output_commit.hpp"
#include "driver/run.hpp"

// A run takes no options: command-line arguments are ignored.
int main() {
    hifus::removeTemporaryFilesOnSignals();
    return hifus::runHifus(std::cin, std::cout, std::cerr, ".");
}
