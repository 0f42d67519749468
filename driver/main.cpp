// Program entry. Without arguments the program is the console dialogue
// (run_program); --help and --version print their text; any other argument
// is refused with the usage line on standard error and exit status 2.
#include <cstring>
#include <iostream>

#include "driver/program.h"
#include "hv_version.h"

namespace {

const char* const usage_line = "Usage: harrowvine-seed [--help | --version]\n";

const char* const help_text =
    "Usage: harrowvine-seed\n"
    "       harrowvine-seed --help | --version\n"
    "Maps QTLs for seed traits in an immortalized-F2 population by mixed-model\n"
    "composite interval mapping, with maternal and offspring effects,\n"
    "environment interactions and epistasis.\n"
    "\n"
    "Run it in the folder that holds your files. It reads the settings file\n"
    "harrowvine.conf of that folder (and writes one with the default settings\n"
    "when there is none), then asks for three file names on the console:\n"
    "  Please input the map file:\n"
    "  Please input the data file:\n"
    "  Please input a filename to save result:\n"
    "Each answer is one word (no blanks). The results go to the result file and\n"
    "the heritabilities and variance components to RESULT.h2.txt beside it.\n"
    "At the end the program waits for a key press. The answers may be piped in:\n"
    "  printf 'map.txt\\ndata.txt\\nresult.txt\\n\\n' | harrowvine-seed\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 when the result file was written, 255 when a message was\n"
    "reported (a file that cannot be read, a bad line, a bad setting), 2 for\n"
    "wrong arguments. See the manual page harrowvine-seed(1) for the settings\n"
    "and the file formats.\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1) return run_program(std::cin, std::cout);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::cout << help_text;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "harrowvine-seed " << hv_version << "\n";
        return 0;
    }
    if (argc > 2)
        std::cerr << "harrowvine-seed: too many arguments\n";
    else
        std::cerr << "harrowvine-seed: unexpected argument \"" << argv[1]
                  << "\"; the settings file harrowvine.conf is the only configuration\n";
    std::cerr << usage_line;
    return 2;
}
