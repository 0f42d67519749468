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
    double wall_seconds = 0;  // of the run that made the piece, as its record says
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
//
// The record tells how the merged files were made: the threads of the runs
// (the most any piece used), a stage per piece with the wall time of its
// run, and a stage "merge" with `merge_seconds`; its wall time is the sum of
// those stages (the time of the runs one after another).
merged_files merge_pieces(const std::vector<merge_piece>& pieces, const std::string& traits, double merge_seconds = 0);

// Writes the merged files beside `result` (RESULT, RESULT.h2.txt,
// RESULT.pred.txt when there are predictions, RESULT.run.txt) all or none:
// each through a temporary file of its own, every final name checked before
// the first rename, the earlier files put back when a rename fails. Without
// predictions, a RESULT.pred.txt of an earlier merge or run is removed in the
// same step. The record folder RESULT.record of an earlier run (the pieces'
// records are not merged) is set aside before the renames, put back when
// they fail and removed when they succeed, so that no table is made from the
// numbers of another run. Returns a note for each earlier file or folder
// removed. Throws a std::string naming the file and why when one cannot be
// written; every file is then as it was.
std::vector<std::string> write_merged(const merged_files& merged, const std::string& result);
