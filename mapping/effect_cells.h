// Cells of the effect tables: an estimate with its p-value (and standard
// error), the predictions of its levels with theirs. Fixed notation,
// left-justified cells padded to a width, as the table's stream is set up.
#pragma once

#include <iosfwd>

#include "numeric/types.h"

namespace EffectCells {

// The estimate (the stream's precision), then the p-value with 6 decimals
// ("NA" when it is not a number), each padded to w; leaves the precision at
// `decimals`, the table's digits.
void write_estimate(std::ostream& os, int w, int decimals, double estimate, double p);
// The same with the standard error (the stream's precision) between them.
void write_estimate(std::ostream& os, int w, int decimals, double estimate, double se, double p);

// For each level in order: its prediction e[j] (the stream's precision)
// padded to w, then, when p has an entry for the level, p[j] with 6 decimals
// padded to w. Leaves the precision at `decimals` (the stream's precision is
// kept when e is empty).
void write_predictions(std::ostream& os, int w, int decimals, const Vec& e, const Vec& p);

}  // namespace EffectCells
