#include <unistd.h>

#include <iostream>
#include <span>

#include "commit/output_commit.hpp"
#include "driver/command_line.hpp"
#include "format/fd_input_buffer.hpp"

// Standard input is read through a buffer of its own so that a failed read is
// told apart from the end of input.
int main(int argc, char* argv[]) {
    hifus::removeTemporaryFilesOnSignals();
    hifus::fmt::FdInputBuffer stdinBuffer(STDIN_FILENO, "standard input");
    std::istream input(&stdinBuffer);
    const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
    return hifus::hifusMain(arguments, input, std::cout, std::cerr, ".");
}
