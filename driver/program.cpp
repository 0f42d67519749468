#include "driver/program.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <limits>
#include <new>
#include <stdexcept>

#include "driver/analysis.h"
#include "driver/settings.h"
#include "hv_version.h"
#include "input/str_func.h"
#include "mapping/record_summary.h"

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

// The summary of a finished run on `err` (record_summary.h), for a person
// watching the run: only when standard error is a terminal, as the progress
// lines are; standard output stays as the dialogue writes it.
void write_summary(const std::string& result_file, std::ostream& err) {
    if (isatty(STDERR_FILENO) != 1) return;
    const std::string folder = record_folder_name(result_file);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    try {
        err << record_summary(read_record(folder), result_file);
    } catch (const std::string&) {
        // A record that cannot be read back only loses the summary.
    }
}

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

namespace {

// Runs `body`; returns the thrown message (const char* or std::string), or
// nothing when it completed. This is the program's only handler of thrown
// messages. Memory that runs out ends the run with a message naming the
// stage that asked for it (`clock`'s current stage); any other exception of
// the library ends it with its text, so that neither ends the process
// without its run record.
template <typename Body>
bool failed(Body body, const stage_clock& clock, std::string& message) {
    try {
        body();
        return false;
    } catch (const char* thrown) {
        message = thrown;
    } catch (const std::string& thrown) {
        // A name typed at a prompt may hold any byte: control bytes are
        // shown escaped, so that none cuts the message.
        message = StrFunc::shown(thrown);
    } catch (const std::bad_alloc&) {
        const std::string& stage = clock.current();
        message = stage.empty() ? std::string("Not enough memory for the analysis!")
                                : "Not enough memory for the step \"" + stage + "\"!";
    } catch (const std::exception& e) {
        message = "The analysis stopped on an unexpected error: " + StrFunc::shown(e.what());
    }
    return true;
}

}  // namespace

int run_program(std::istream& in, std::ostream& out) {
    run_log log;
    begin_run(log);
    analysis_request request;
    settings s;
    std::string reported;
    const bool failure = failed(
        [&] {
            // Settings come first, so a settings error is reported without the banner.
            request.settings_file = settings_file_name;
            request.settings_written = load_settings(s, &std::cerr);
            print_banner(out);
            const file_names names = ask_file_names(in, out);
            // The rest of the third name's line is dropped, so that the key
            // press below waits for a key of its own at a terminal.
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            request.map_file = names.map_file;
            request.data_file = names.data_file;
            request.result_file = names.result_file;
            run_analysis(request, s, out, log);
        },
        log.clock, reported);
    if (failure) out << reported << '\n';
    const std::string unrecorded = finish_run(log, request, failure ? 255 : 0, reported, std::cerr);
    if (!unrecorded.empty()) out << unrecorded << '\n';
    out << "Press any key to exit!" << '\n' << std::flush;
    in.get();
    return failure || !unrecorded.empty() ? -1 : 0;
}

int run_script(const script_request& script, std::ostream& out, std::ostream& err) {
    run_log log;
    begin_run(log);
    analysis_request request;
    request.map_file = script.map_file;
    request.data_file = script.data_file;
    request.result_file = script.result_file;
    request.traits = script.traits;
    settings s;
    std::string reported;
    const bool failure = failed(
        [&] {
            // As in the dialogue, a settings error is reported without the banner.
            if (script.settings_file.empty()) {
                request.settings_file = settings_file_name;
                request.settings_written = load_settings(s, &err);
            } else {
                request.settings_file = script.settings_file;
                load_settings_file(script.settings_file, s, &err);
            }
            if (script.calibrated) s._calibrated_tests = 1;
            print_banner(out);
            run_analysis(request, s, out, log);
        },
        log.clock, reported);
    if (failure) {
        out << reported << '\n' << std::flush;
        err << "harrowvine-seed: " << reported << '\n';
    }
    const std::string unrecorded = finish_run(log, request, failure ? 255 : 0, reported, err);
    if (!unrecorded.empty()) {
        out << unrecorded << '\n';
        err << "harrowvine-seed: " << unrecorded << '\n';
    }
    out << std::flush;
    if (!failure) write_summary(request.result_file, err);
    return failure || !unrecorded.empty() ? -1 : 0;
}
