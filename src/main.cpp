#include <unistd.h>

#include <iostream>

#include "driver/run.hpp"
#include "format/fd_input_buffer.hpp"

// A run takes no options: command-line arguments are ignored. Standard input
// is read through a buffer of its own so that a failed read is told apart from
// the end of input.
int main() {
    hifus::fmt::FdInputBuffer stdinBuffer(STDIN_FILENO, "standard input");
    std::istream input(&stdinBuffer);
    return hifus::runHifus(input, std::cout, std::cerr, ".");
}
