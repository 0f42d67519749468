#include <iostream>

#include "driver/program.h"

int main() { return run_program(std::cin, std::cout); }
