// What the heat maps show, built from a trait's result blocks: the partial
// two-dimensional scan with the epistatic pairs of the effect table, and the
// F values of the marker interval pairs of the interaction selection with
// the selected pairs.
#pragma once

#include "tools/plot/genome_axis.h"
#include "tools/plot/heatmap_plot.h"
#include "tools/plot/result_file.h"

namespace HeatSpec {

// From "_plot_epistasis" (must be present) and "_epistasis_effect", over
// the chromosomes `axis` shows on both axes (what the scan left out stays
// grey). A pair whose point lies in no scanned cell is a square mark, and a
// note names it. Each grid row
// (column) covers its position up to the next position of the same
// chromosome, or one typical scan step at the end of a run. Marks carry
// data-label-i, data-position-i, data-label-j, data-position-j.
heat_spec epistasis(const trait_result& trait, const genome_axis& axis);

// From "_plot_interval_interaction" (must be present) and the candidate
// intervals of the selection block, over `axis` on both axes: one
// cell per interval pair over the two intervals; marks for the selected pairs
// (data-interval-i, data-interval-j).
heat_spec interval_pairs(const trait_result& trait, const genome_axis& axis);

}  // namespace HeatSpec
