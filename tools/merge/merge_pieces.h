// Putting the result files of runs over disjoint sets of traits of one data
// file back into one result file. A piece is a result file with its companion
// files and its run record (RESULT.run.txt); the record tells which traits the
// piece holds and how it was made.
#pragma once

#include <string>
#include <vector>

#include "driver/run_record.h"

// One piece as read from disk: its record and the text of each output file.
struct merge_piece {
    std::string name;  // the result file
    run_record record;
    std::string result;
    std::string companion;
    bool has_prediction = false;
    std::string prediction;
};

// Reads the piece RESULT: RESULT.run.txt, RESULT, RESULT.h2.txt and, when the
// record names it, RESULT.pred.txt. Throws a std::string naming the file when
// one is missing, when the run failed, or when a file is not the one the
// record describes (size or SHA-256 differ).
merge_piece read_piece(const std::string& name);

// The traits a merge must hold, by number or name as in harrowvine-seed's
// --traits; empty for every trait of the data file.
struct merge_request {
    std::string result;
    std::vector<std::string> pieces;
    std::string traits;
};

// The merged files: texts in trait order and the record.
struct merged_files {
    std::string result;
    std::string companion;
    bool has_prediction = false;
    std::string prediction;
    run_record record;
};

// Checks the pieces and puts them together. Throws a std::string naming the
// fault: pieces of different program versions, map files, data files or
// settings; a trait in two pieces; a trait that should be there and is in
// none; a result file whose blocks are not those its record lists.
merged_files merge_pieces(const std::vector<merge_piece>& pieces, const std::string& traits);

// Writes the merged files beside `result` (RESULT, RESULT.h2.txt,
// RESULT.pred.txt when there are predictions, RESULT.run.txt), each through
// a temporary file and a rename. Throws a std::string when one cannot be
// written.
void write_merged(const merged_files& merged, const std::string& result);
