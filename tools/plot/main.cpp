// harrowvine-plot: SVG pictures of a harrowvine-seed result file (plot_cli.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/plot/plot_cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return PlotCli::run(args, std::cout, std::cerr);
}
