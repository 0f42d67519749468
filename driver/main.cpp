// Program entry. Without arguments the program is the console dialogue
// (run_program); with three file names (and options) it is the argument form
// (run_script); --help and --version print their text. Wrong arguments are
// refused with a message and the usage line on standard error and exit
// status 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "driver/program.h"
#include "hv_version.h"

namespace {

const char* const usage_line =
    "Usage: harrowvine-seed [--config FILE] [--threads N] [--traits LIST] MAP DATA RESULT\n"
    "       harrowvine-seed [--help | --version]\n";

const char* const help_text =
    "Usage: harrowvine-seed\n"
    "       harrowvine-seed [OPTIONS] MAP DATA RESULT\n"
    "       harrowvine-seed --help | --version\n"
    "Maps QTLs for seed traits in an immortalized-F2 population by mixed-model\n"
    "composite interval mapping, with maternal and offspring effects,\n"
    "environment interactions and epistasis.\n"
    "\n"
    "Without arguments, run it in the folder that holds your files. It reads the\n"
    "settings file harrowvine.conf of that folder (and writes one with the\n"
    "default settings when there is none), then asks for three file names on\n"
    "the console:\n"
    "  Please input the map file:\n"
    "  Please input the data file:\n"
    "  Please input a filename to save result:\n"
    "Each answer is one word (no blanks). The results go to the result file and\n"
    "the heritabilities and variance components to RESULT.h2.txt beside it.\n"
    "At the end the program waits for a key press. The answers may be piped in:\n"
    "  printf 'map.txt\\ndata.txt\\nresult.txt\\n\\n' | harrowvine-seed\n"
    "\n"
    "With the three names as arguments it runs the same analysis without\n"
    "prompts and without waiting for a key, for scripts and job queues:\n"
    "  harrowvine-seed --threads 4 --traits 1-3 map.txt data.txt result.txt\n"
    "Messages of a failure also go to standard error.\n"
    "\n"
    "  --config FILE  read the settings from FILE instead of harrowvine.conf\n"
    "                 (FILE must exist)\n"
    "  --threads N    use N threads (instead of OMP_NUM_THREADS or all; an\n"
    "                 OMP_NUM_THREADS that is no number means 1, with a warning)\n"
    "  --traits LIST  analyse only these traits: numbers from 1, ranges such\n"
    "                 as 2-5, or names, comma-separated; each trait's blocks\n"
    "                 are those of a run over all traits\n"
    "  --calibrated   effect tests calibrated for few environments (the\n"
    "                 setting _calibrated_tests 1): a QTL stays in the effect\n"
    "                 table when its effects and environment levels are\n"
    "                 significant together\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "Every run also writes RESULT.run.txt, a record of how the result was made\n"
    "(version, files with SHA-256 checksums, settings, traits, times); a run\n"
    "that fails writes RESULT.failed.run.txt instead;\n"
    "harrowvine-merge puts the results of runs over parts of the traits back\n"
    "together.\n"
    "\n"
    "Exit status: 0 when the result file was written, 255 when a message was\n"
    "reported (a file that cannot be read, a bad line, a bad setting), 2 for\n"
    "wrong arguments. See the manual page harrowvine-seed(1) for the settings\n"
    "and the file formats.\n";

// Thrown by the argument helpers below and caught in main, which prints the text with the usage
// line and returns 2. It is a type of its own, so a wrong argument stays apart from the plain
// string messages that run_script reports with -1.
struct usage_error {
    std::string text;
};

// The value of option `name` at argv[i]: after '=' in the same word, or the
// next word (i is advanced past it).
std::string option_value(int argc, char** argv, int& i, const std::string& name) {
    const std::string word = argv[i];
    // The size test comes first so that the index stays inside the word. For "--threads=4" the
    // name has 9 characters, word[9] is '=' and the value is "4"; "--threads=" gives an empty
    // value, which is left to the caller to judge.
    if (word.size() > name.size() && word[name.size()] == '=') return word.substr(name.size() + 1);
    if (i + 1 >= argc) throw usage_error{"option " + name + " needs a value"};
    // Leaves i on the value itself, so the loop's own increment in parse_arguments moves on to the
    // word after it. The value is taken as it stands, even when it begins with a dash.
    return argv[++i];
}

int thread_number(const std::string& text) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "4x" leaves end at 'x' and is refused.
    // A number too large for long comes back as the largest or smallest long, which the range test
    // catches without a look at errno.
    if (text.empty() || *end != '\0' || v < 1 || v > 1024)
        throw usage_error{"--threads wants a whole number from 1 to 1024, not \"" + text + "\""};
    return static_cast<int>(v);
}

// The argument form's request from the arguments after the program name.
script_request parse_arguments(int argc, char** argv) {
    script_request request;
    std::vector<std::string> names;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        auto is = [&](const char* name) { return word == name || word.rfind(std::string(name) + "=", 0) == 0; };
        if (options_end || word.empty() || word[0] != '-' || word == "-") {
            names.push_back(word);
        } else if (word == "--") {
            options_end = true;
        } else if (is("--config")) {
            request.settings_file = option_value(argc, argv, i, "--config");
            if (request.settings_file.empty()) throw usage_error{"--config needs a file name"};
        } else if (is("--threads")) {
            const int n = thread_number(option_value(argc, argv, i, "--threads"));
            // The analysis reads its thread count from OMP_NUM_THREADS; the
            // option wins over the variable.
            setenv("OMP_NUM_THREADS", std::to_string(n).c_str(), 1);
        } else if (is("--traits")) {
            try {
                request.traits = parse_trait_list(option_value(argc, argv, i, "--traits"));
            } catch (const std::string& fault) {
                throw usage_error{fault};
            }
        } else if (word == "--calibrated") {
            request.calibrated = true;
        } else if (word == "--help" || word == "--version") {
            throw usage_error{word + " stands alone"};
        } else {
            throw usage_error{"unknown option \"" + word + "\""};
        }
    }
    if (names.size() != 3) {
        throw usage_error{names.size() < 3 ? "three file names are needed: MAP DATA RESULT"
                                           : "too many arguments: only MAP DATA RESULT are names"};
    }
    request.map_file = names[0];
    request.data_file = names[1];
    request.result_file = names[2];
    return request;
}

// An OMP_NUM_THREADS that names no number of threads ("abc", "0", "-3") is
// not taken for "every core": the run goes on with one thread, with a
// warning. A leading whole number from 1 is a thread count (a list such as
// "4,2" gives 4; above 1024 counts as 1024).
void check_thread_variable() {
    const char* env = std::getenv("OMP_NUM_THREADS");
    if (env == nullptr) return;
    const char* p = env;
    while (*p == ' ' || *p == '\t') ++p;
    bool positive = false;
    for (; *p >= '0' && *p <= '9'; ++p) positive = positive || *p != '0';
    if (positive) return;
    std::cerr << "harrowvine-seed: OMP_NUM_THREADS \"" << env
              << "\" is no number of threads from 1 to 1024; the run uses 1 thread\n";
    setenv("OMP_NUM_THREADS", "1", 1);
}

}  // namespace

int main(int argc, char** argv) {
    // Standard output goes out line by line, also into a file or a pipe, so
    // that a run that is stopped leaves its messages so far.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 1) {
        check_thread_variable();
        return run_program(std::cin, std::cout);
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::cout << help_text;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "harrowvine-seed " << hv_version << "\n";
        return 0;
    }
    script_request request;
    try {
        request = parse_arguments(argc, argv);
    } catch (const usage_error& e) {
        std::cerr << "harrowvine-seed: " << e.text << '\n' << usage_line;
        return 2;
    }
    check_thread_variable();
    return run_script(request, std::cout, std::cerr);
}
