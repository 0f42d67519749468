// Checks of the output names made before any analysis, so that a run never
// writes over one of its own inputs and never computes for a result it
// cannot write.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Whether the two names are one file (the same device and inode: also
// through another path or a link). Names that do not exist are no file.
bool same_file(const std::string& a, const std::string& b);

// `inputs` are (role, name) pairs such as ("map file", "map.txt"). Throws
// "The result file \"NAME\" is the same file as the ROLE!" when the result
// file, one of its companion files or its run records (NAME being that file) is one of
// the inputs; then checks every file the run may write (the result files,
// with the prediction file when `predict`, and both run records) as
// check_result_targets does: none is a folder and each can be created in its
// folder (a name too long for a temporary file of its own is refused here,
// before the analysis).
void check_output_names(const std::string& result_file, const std::vector<std::pair<std::string, std::string>>& inputs,
                        bool predict);
