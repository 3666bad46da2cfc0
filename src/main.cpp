#include <iostream>
#include <span>

#include "driver/command_line.hpp"
#include "driver/output_commit.hpp"

int main(int argc, char* argv[]) {
    hifus::removeTemporaryFilesOnSignals();
    const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
    return hifus::hifusMain(arguments, std::cin, std::cout, std::cerr, ".");
}
