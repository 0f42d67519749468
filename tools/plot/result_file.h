// What harrowvine-plot takes from a result file of harrowvine-seed: per trait,
// every block that can be drawn, as plain numbers. The reader (result_reader.h)
// fills it from the result files of all four analyses (single-locus, with
// environments, with epistasis, with both); a block the file does not hold is
// left with `present` false.
//
// Intervals are global numbers g of their left marker (from 1, over all
// markers in map order), as the result file writes them. Positions inside an
// interval are cM from its left marker; positions in a row head are cM from
// the start of the chromosome.
#pragma once

#include <string>
#include <vector>

// "_selected_interval" .. interval F line: the cofactor selection.
struct selection_block {
    bool present = false;
    std::vector<int> selected;   // chosen intervals, map order
    double critical = 0;         // critical F
    std::vector<int> intervals;  // every candidate interval
    std::vector<double> F;       // F of each candidate, parallel to intervals
};

// "_plot_interval_interaction": F of every candidate interval pair.
struct interaction_block {
    bool present = false;
    double critical = 0;
    std::vector<int> pair_i, pair_j;     // selected pairs (parallel lists)
    std::vector<std::vector<double>> F;  // [row][column] over the candidates; lower triangle 0
};

// "_plot_QTL": the one-dimensional scan.
struct scan_block {
    bool present = false;
    double critical = 0;
    std::vector<int> interval;  // per scan position
    std::vector<double> pos;    // per scan position, cM from the interval's left marker
    std::vector<double> F;      // per scan position
};

// "_plot_epistasis": the partial two-dimensional scan.
struct grid_block {
    bool present = false;
    double critical = 0;
    std::vector<int> row_interval, col_interval;  // per grid row / column
    std::vector<double> row_pos, col_pos;         // cM from the interval's left marker
    std::vector<std::vector<double>> F;           // [row][column]; 0 where not tested
};

// The first cells of a table row: a locus.
struct locus_head {
    std::string label;        // chromosome-interval label, e.g. "1-4" (both from 1)
    int chr = 0;              // chromosome, from 1
    int interval_on_chr = 0;  // interval on the chromosome, from 1
    std::string flanks;       // "LEFT-RIGHT" marker names
    double position = 0;      // cM from the chromosome start
    bool has_range = false;
    double lower = 0, upper = 0;  // support interval, cM from the chromosome start
};

// One row of "_QTL_effect" (one locus) or "_epistasis_effect" (two loci).
struct effect_row {
    std::vector<locus_head> loci;    // 1 or 2
    std::vector<std::string> cells;  // the value cells after the row heads, as written
    int line = 0;                    // line number in the result file
};

// An effect table: its header titles after the row-head titles, and its rows.
struct effect_table {
    bool present = false;
    std::vector<std::string> titles;  // e.g. A_m, SE, P-Value, ...
    std::vector<effect_row> rows;
};

// "_all_peaks_1D" or "_all_peaks_2D": every peak of a scan.
struct peak_list {
    bool present = false;
    double critical = 0;
    std::vector<effect_row> rows;  // loci of each peak; cells holds its F
};

struct trait_result {
    int number = 0;  // from 1
    std::string name;
    int line = 0;                   // line of the "_trait" line
    bool epistasis_layout = false;  // "_trait1" form (no blank before the number)
    selection_block selection;
    interaction_block interaction;
    scan_block scan;
    grid_block grid;
    peak_list peaks_1d, peaks_2d;
    effect_table qtl_effects, epistasis_effects;
};

struct result_file {
    std::string file_name;
    std::vector<trait_result> traits;
};
