// Shared helpers of the driver tests: a working-directory guard, running the
// built program, and the expected texts written out by hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/scratch.h"
#include "tests/support/staging.h"

namespace driver_test {

namespace fs = std::filesystem;

// Scratch folders, files and the program runner of every test program.
using hv_test::read_file;
using hv_test::scratch_dir;
using hv_test::write_file;
using run_result = hv_test::program_result;

// Changes the working directory for the guard's lifetime.
class working_dir {
public:
    explicit working_dir(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
    ~working_dir() { fs::current_path(saved_); }
    working_dir(const working_dir&) = delete;
    working_dir& operator=(const working_dir&) = delete;

private:
    fs::path saved_;
};

// Whether a temporary file of the result file `stem` or of any file beside it
// (its companion, prediction file, run records: a name starting with STEM
// that holds ".partial.", as the writers' random names do) is in `dir`.
inline bool temporary_left(const fs::path& dir, const std::string& stem) {
    if (!fs::is_directory(dir)) return false;
    for (const std::string& file : hv_test::temporary_files(dir))
        if (file.rfind(stem, 0) == 0) return true;
    return false;
}

// Runs the built program in `work` (created if missing) with `input` piped to
// standard input, or with standard input closed. A run that hangs is stopped
// after 60 s and shows as status 124.
inline run_result run_program_binary(const fs::path& work, const std::string& input, bool close_stdin = false) {
    const std::string binary = hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-seed");
    return hv_test::run_program(work, binary + (close_stdin ? " 0<&-" : ""), input, 60);
}

// The banner as the user sees it.
inline const std::string expected_banner =
    "**************************************************************************\n"
    "                     Harrowvine-Seed-1.0\n"
    "          Written by the Harrowvine-Seed developers, 2026\n"
    "          Quantitative genetics of seed traits\n"
    "\n"
    "You can do some settings in \"harrowvine.conf\" in the current directory.\n"
    "**************************************************************************\n";

// The three prompts, each without a line end.
inline const std::string expected_prompts =
    "\nPlease input the map file: "
    "\nPlease input the data file: "
    "\nPlease input a filename to save result: ";

inline const std::string expected_exit_prompt = "Press any key to exit!\n";

// What the program prints when the map file named at the first prompt cannot be opened.
inline std::string missing_map(const std::string& name) { return "Can not open the map file \"" + name + "\" !\n"; }

// The default harrowvine.conf, byte for byte.
inline const std::string expected_default_file =
    "###############################\n"
    "# Config file of Harrowvine\n"
    "###############################\n"
    "\n"
    "#############################################\n"
    "Configuration for Linkage Group Construction\n"
    "#############################################\n"
    "# Significant level (SL) for filtering markers\n"
    "_SL_filter_marker 0.05\n"
    "\n"
    "# Map function used for linkage group construction, 0 for haldane and 1 for kosambi\n"
    "_map_function 1\n"
    "\n"
    "# Grouping criteria, 0 for p value and 1 for distance\n"
    "_grouping_criteria 0\n"
    "\n"
    "# The significant level (SL) for grouping\n"
    "_SL_grouping 0.05\n"
    "\n"
    "# The critical distance for grouping, unit cM\n"
    "_critical_distance 50\n"
    "\n"
    "# If the marker number of a linkage group less than the following critical number, the linkage will be "
    "removed\n"
    "_critical_marker_number 3\n"
    "\n"
    "#############################\n"
    "Configuration for QTL Mapping\n"
    "#############################\n"
    "# Whether map epistasis, 1 for yes and 0 for no\n"
    "_map_epistasis 1\n"
    "\n"
    "# Whether map AD, DA and DD effects in F2 or IF2 population, 1 for yes and 0 for no\n"
    "_map_high_order_epistasis 1\n"
    "\n"
    "# Whether do 2-dimensional scan to detect epistatic QTLs without main effects, 1 for yes and 0 for no\n"
    "_2D_scan 1\n"
    "\n"
    "# Experimetal-wise significant level (SL) in candidate marker (or marker interaction) detection\n"
    "_SL_marker 0.05\n"
    "\n"
    "# Define a window adjacent to the testing interval (one for each direction)\n"
    "# Within the window, no marker will be selected as cofactor (unit cM)\n"
    "_test_window 10\n"
    "\n"
    "# The space between two adjacent test point in genome scan (unit cM)\n"
    "_walk_speed 1\n"
    "\n"
    "# Define a window to distinguish two adjacent test statistic peaks whether they are two QTLs or not\n"
    "_filter_window 10\n"
    "\n"
    "# Experimetal-wise significant level (SL) in putative QTL (or epistasis) detection\n"
    "_SL_QTL 0.05\n"
    "\n"
    "# The times of permutation shuffling, 0 indicate not doing permutation\n"
    "_Permutation_times 1000\n"
    "\n"
    "# The Gibbs sampling size of MCMC procedure\n"
    "_Gibbs_sample_size 20000\n"
    "\n"
    "# Predict superior genotypes based on QTL effects, 1 for yes and 0 for no\n"
    "_superior_genotype_prediction 1\n"
    "\n"
    "# The threshold probabilty to present significant QTL effects\n"
    "_SL_effect 0.05\n"
    "\n"
    "# Show the F values when doing the genome search, 1 for yes and 0 for no\n"
    "_show_F_value 1\n"
    "\n"
    "# Show the all peaks when doing the genome search, 1 for yes and 0 for no\n"
    "_show_all_peaks 0\n"
    "\n"
    "# Specifies the maximum number of decimal places to display value in the output\n"
    "_max_decimal 4\n";

}  // namespace driver_test
