// harrowvine-tables: tab-separated tables of a harrowvine-seed result file
// (tables_cli.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/tables/tables_cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return TablesCli::run(args, std::cout, std::cerr);
}
