// harrowvine-import: writes a harrowvine-seed map file and data file from a
// lab's genotype (or VCF/BCF), map and phenotype tables.
#include <cstring>
#include <iostream>

#include "hv_version.h"
#include "tools/import/import.h"
#include "tools/import/import_error.h"

namespace {

// The options here have to be kept in step with parse_options. The defaults are held elsewhere:
// 0.5 for the bin in import_files, embryo and K in import_options.
const char* const usage =
    "Usage: harrowvine-import [OPTIONS] (--genotypes TABLE --map TABLE |\n"
    "         --vcf FILE --parents P1,P2 (--map TABLE | --cm-per-mb R)) --phenotypes TABLE OUT_MAP OUT_DATA\n"
    "\n"
    "Writes a harrowvine-seed map file OUT_MAP and data file OUT_DATA from a lab's tables\n"
    "(comma-, semicolon- or tab-separated, told apart by the first row).\n"
    "\n"
    "  --genotypes TABLE    header: a label, then marker names; one row per line: name, codes\n"
    "  --vcf FILE           VCF or BCF file instead of the genotype table\n"
    "  --parents P1,P2      the samples of the two parents in the VCF file\n"
    "  --map TABLE          marker, chromosome, position (cM) per row\n"
    "  --cm-per-mb R        VCF only: positions from the physical ones, R cM per Mb\n"
    "  --bin CM             VCF only: markers closer than CM cM thinned to one (default 0.5; 0: none)\n"
    "  --phenotypes TABLE   mother and father columns, optional environment and replication\n"
    "                       columns, every other column a trait (NA, . or empty: missing)\n"
    "  --codes LIST         CLASS=CODE[/CODE...],... for P1, P2, F1, F1P1, F1P2, missing\n"
    "                       (default P1=A,P2=B,F1=H,F1P1=D,F1P2=C,missing=-/NA/.)\n"
    "  --mother NAME, --father NAME, --environment NAME, --replication NAME\n"
    "                       header names of those columns (default: mother, father,\n"
    "                       environment, replication, in any letter case)\n"
    "  --mode embryo|endosperm   the data file's mode (default embryo)\n"
    "  --map-function K|H|HW     the map file's map function (default K)\n"
    "  --help               this text\n"
    "  --version            the version\n";

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for in all arguments before any parsing, so it works beside missing or
    // malformed options. It also wins where the word stands as the value of another option.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << usage;
            return 0;
        }
    }
    // Taken only as the sole argument; next to others it goes to parse_options, which does not
    // know it as an option.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "harrowvine-import " << hv_version << "\n";
        return 0;
    }
    try {
        // Skips the program name, which parse_options does not expect.
        const hv_import::import_options options = hv_import::parse_options(argc - 1, argv + 1);
        // The log goes to standard error, so standard output carries nothing but the help and
        // version texts.
        hv_import::import_files(options, std::cerr);
    } catch (const hv_import::import_error& e) {
        std::cerr << "harrowvine-import: " << e.what() << '\n';
        return 255;
    } catch (const std::exception& e) {
        // Failures from the standard library, such as running out of memory, end with a message
        // and the same status 255 as an import_error.
        std::cerr << "harrowvine-import: " << e.what() << '\n';
        return 255;
    }
    return 0;
}
