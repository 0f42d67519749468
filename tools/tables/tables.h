// The tables of harrowvine-tables, one writer each (each in its own file).
// Every table has one header line; rows are in genome order (chromosome in
// map order, then position); numbers of the result file are copied as
// printed there; a missing value is "NA".
#pragma once

#include <string>
#include <vector>

#include "tools/tables/table_input.h"
#include "tools/tables/tsv.h"

namespace Tables {

// qtl_effects.tsv: one row per QTL and effect.
tsv_table qtl_effects(const table_input& in);
// epistasis_effects.tsv: one row per epistatic pair and effect.
tsv_table epistasis_effects(const table_input& in);
// profile.tsv: one row per scan position of the one-dimensional scan.
tsv_table profile(const table_input& in);
// selection.tsv: one row per candidate interval of the cofactor selection.
tsv_table selection(const table_input& in);
// pair_selection.tsv: one row per candidate interval pair (epistasis runs).
tsv_table pair_selection(const table_input& in);
// scan2d.tsv: one row per cell of the two-dimensional scan grid.
tsv_table scan2d(const table_input& in);
// heritability.tsv: one row per QTL (or pair) and effect, from the
// companion file.
tsv_table heritability(const table_input& in);
// variance_components.tsv: one row per trait, from the companion file.
tsv_table variance_components(const table_input& in);
// predictions.tsv: one row per locus of a superior genotype, per listed
// cross and per correlation line of the prediction file RESULT.pred.txt
// (prediction_table.cpp), when the run wrote one.
bool has_predictions(const table_input& in);
tsv_table predictions(const table_input& in);

// A table the program writes: its file name, whether the input holds what
// it is made from, and its writer.
struct table_kind {
    const char* file_name;
    bool (*present)(const table_input&);
    tsv_table (*write)(const table_input&);
};
// Every table, in the order the program writes them.
const std::vector<table_kind>& all();

}  // namespace Tables
