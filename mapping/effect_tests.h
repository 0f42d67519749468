// The tests of an effect group (a QTL or an epistatic pair: four effects,
// each a fixed column and, with several environments, a random factor of its
// environment levels) in the fitted effect model of a trait, and the note
// that names a group left out of its effect table.
//
// The joint test puts the group's effects in every environment as fixed
// cells (mixed_model::cells_model) and tests all cells together: the effects
// and their environment levels are zero together exactly when every cell is.
// The calibrated per-effect tests are model-based t tests of the fixed
// effects of the model itself; a level is tested as its cell minus the mean
// of the effect's cells in the cells model. All on Satterthwaite degrees of
// freedom (gls_covariance.h).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "mapping/trait_result.h"
#include "models/effect_model.h"
#include "models/gls_covariance.h"
#include "models/mixed_model.h"
#include "selection/background_func.h"

namespace EffectTests {

// What to test: the joint test, and the calibrated per-effect and per-level
// tests.
struct request {
    bool joint = false;
    bool calibrated = false;
    double level = 0.05;  // of the critical F (_SL_QTL)
};

// The tests of the group `terms` of the fitted `model`; `base` gives the
// covariance of the model itself (asked for only when needed, so a caller
// can compute it once per model). `background`: the random factors of the
// replications and environments, which the cells model holds as fixed
// factors, so that the cells (effects within environments) are tested
// within them: with two to four environments a random environment factor
// would carry its few degrees of freedom into every cell whose column does
// not average to zero in its environment.
group_tests test_group(const mixed_model& model, const std::function<const gls_covariance&()>& base,
                       const std::array<effect_model::term, 4>& terms, const std::vector<int>& background,
                       const request& what);

// The estimates as the table shows them with calibrated tests: the
// model-based standard errors and p-values of the effects, and the p-values
// of the levels' tests; what the procedure gave goes to g's procedure_*.
void use_calibrated(group_tests& g, std::array<effect_model::estimate, 4>& est);

// One line (with its line end) for a group left out of its table: `who`
// names the trait and the group ("trait 1 (T1): QTL Ch3@47.0"), then the
// joint F of the final model with its degrees of freedom, the critical F,
// and why the row is left out under the rule in force.
std::string left_out_note(const std::string& who, const group_tests& g, double level, bool calibrated);

// Jackknife deletion groups that cut across environments and replications:
// the observations of every environment x replication cell in their order,
// group g holding the g-th observation of each cell (so every group has one
// observation of each cell that is that long). Rows ascending within a group.
std::vector<std::vector<int>> cross_groups(const trait_background& b);

}  // namespace EffectTests
