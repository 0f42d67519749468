// harrowvine-merge: puts the result files of harrowvine-seed runs over
// disjoint sets of traits of one data file back into one result file.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "driver/run_record.h"
#include "driver/safe_files.h"
#include "hv_version.h"
#include "mapping/result_writer.h"
#include "tools/merge/merge_pieces.h"

namespace {

// help_text opens with the same line, so a change to the arguments has to be made in both.
const char* const usage_line = "Usage: harrowvine-merge [--traits LIST] RESULT PIECE...\n";

const char* const help_text =
    "Usage: harrowvine-merge [--traits LIST] RESULT PIECE...\n"
    "Puts the result files of harrowvine-seed runs over disjoint sets of traits\n"
    "of one data file (harrowvine-seed --traits) back into one result file\n"
    "RESULT, with its companion files and a run record, in trait order. Each\n"
    "PIECE is the result file of one run; its companion files and its run\n"
    "record PIECE.run.txt must lie beside it. The merged files are put in place\n"
    "all or none; without predictions, an earlier RESULT.pred.txt is removed.\n"
    "\n"
    "Pieces are refused when a run failed, when a file is not the one its run\n"
    "record describes, when they come from different map files, data files,\n"
    "settings or program versions, when two hold the same trait, or when a\n"
    "trait is in none of them: every trait of the data file, or with\n"
    "  --traits LIST  the traits of LIST (numbers from 1, ranges such as 2-5,\n"
    "                 or names, comma-separated).\n"
    "A trait the runs left out (it could not be mapped) counts as present.\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "Exit status: 0 when the files were written, 255 when pieces were refused\n"
    "or a file could not be read or written, 2 for wrong arguments.\n";

}  // namespace

// Checks the arguments, reads each piece, merges them in memory and only then writes. Wrong
// arguments end in status 2; a message thrown by the merge code is printed and ends in 255.
int main(int argc, char** argv) {
    // --help and --version are recognised only as the sole argument; beside other words they fall
    // through to the option loop.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::cout << help_text;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "harrowvine-merge " << hv_version << "\n";
        return 0;
    }
    merge_request request;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // A "--traits" in last place has no value and ends up in the unknown-option branch. When
        // the option is given again, the later list replaces the earlier one.
        if (word == "--traits" && i + 1 < argc) {
            request.traits = argv[++i];
        } else if (word.rfind("--traits=", 0) == 0) {
            request.traits = word.substr(9);
        } else if (word.size() > 1 && word[0] == '-') {
            std::cerr << "harrowvine-merge: unknown option \"" << word << "\"\n" << usage_line;
            return 2;
        } else {
            names.push_back(word);
        }
    }
    if (names.size() < 2) {
        std::cerr << "harrowvine-merge: a result file and at least one piece are needed\n" << usage_line;
        return 2;
    }
    request.result = names[0];
    request.pieces.assign(names.begin() + 1, names.end());
    try {
        const stage_clock clock;
        std::vector<merge_piece> pieces;
        for (const std::string& name : request.pieces) {
            // Compares each of the four files to be written with each of the four belonging to
            // this piece, 16 pairs in all, before the piece is read. Otherwise a RESULT that is
            // also a piece would be replaced by the merge.
            for (const std::string& output : {request.result, heritability_file_name(request.result),
                                              prediction_file_name(request.result), run_record_name(request.result)}) {
                for (const std::string& input :
                     {name, heritability_file_name(name), prediction_file_name(name), run_record_name(name)}) {
                    if (same_file(output, input))
                        throw "The merged file \"" + output + "\" is the same file as the piece file \"" + input +
                            "\"!";
                }
            }
            pieces.push_back(read_piece(name));
        }
        // The elapsed time is taken when the arguments are evaluated, so the "merge" stage of the
        // record covers checking and reading the pieces, but not the joining or the writing.
        const merged_files merged = merge_pieces(pieces, request.traits, clock.elapsed());
        // The notes tell of files of an earlier run that were removed; they go to standard error
        // and leave the status at 0.
        for (const std::string& note : write_merged(merged, request.result))
            std::cerr << "harrowvine-merge: " << note << '\n';
    } catch (const std::string& message) {
        std::cerr << "harrowvine-merge: " << message << '\n';
        return 255;
    } catch (const char* message) {
        // A handler for std::string does not catch a thrown plain literal, so that kind of message
        // needs its own.
        std::cerr << "harrowvine-merge: " << message << '\n';
        return 255;
    }
    return 0;
}
