#include "driver/program.h"

#include "driver/analysis.h"
#include "driver/settings.h"
#include "hv_version.h"

void print_banner(std::ostream& out) {
    const std::string stars(74, '*');
    out << stars << '\n'
        << std::string(21, ' ') << "Harrowvine-Seed-" << hv_version << '\n'
        << "          Written by the Harrowvine-Seed developers, 2026" << '\n'
        << "          Quantitative genetics of seed traits" << '\n'
        << '\n'
        << "You can do some settings in \"harrowvine.conf\" in the current directory." << '\n'
        << stars << '\n';
}

namespace {

// Shows `prompt`, then reads one word; the name stays empty when none can be read.
std::string ask_word(std::istream& in, std::ostream& out, const char* prompt) {
    out << prompt << std::flush;
    std::string word;
    in >> word;
    return word;
}

}  // namespace

file_names ask_file_names(std::istream& in, std::ostream& out) {
    file_names names;
    names.map_file = ask_word(in, out, "\nPlease input the map file: ");
    names.data_file = ask_word(in, out, "\nPlease input the data file: ");
    names.result_file = ask_word(in, out, "\nPlease input a filename to save result: ");
    return names;
}

int run_program(std::istream& in, std::ostream& out) {
    int status = 0;
    try {
        // Settings come first, so a settings error is reported without the banner.
        load_settings();
        print_banner(out);
        const file_names names = ask_file_names(in, out);
        run_analysis(names.map_file, names.data_file, names.result_file, out);
    } catch (const char* message) {
        out << message << '\n';
        status = -1;
    } catch (const std::string& message) {
        out << message << '\n';
        status = -1;
    }
    out << "Press any key to exit!" << '\n' << std::flush;
    in.get();
    return status;
}
