// The text of the prediction companion file (RESULT.pred.txt): for every
// trait, after its "_trait" line, the superior genotypes for increasing and
// for decreasing the trait, the best and the worst crosses among the
// genotyped lines, and the correlation of predicted and observed cross means;
// with several environments first from the main effects, then for each
// environment from the main effects and that environment's interaction
// levels.
#pragma once

#include <iosfwd>

class MCIM;
struct mapping_options;

// Number of crosses in each of the best and the worst lists.
constexpr int listed_crosses = 20;

// Writes the predictions of every trait of the finished analysis. Effects
// count when their p-value is below options.SL_effect; numbers have
// options.max_decimal decimals, the correlation 3.
void write_predictions(const MCIM& mapping, const mapping_options& options, std::ostream& os);
