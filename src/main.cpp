#include <iostream>

#include "driver/run.hpp"

// A run takes no options: command-line arguments are ignored.
int main() { return hifus::runHifus(std::cin, std::cout, std::cerr, "."); }
