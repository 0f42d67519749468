/*
 * Decides which tables a run gets. Each entry of the list joins a file name to a test on the input
 * and to a writer; tabulate walks the list, asks the test and calls the writer only when it
 * passes.
 */
#include "tools/tables/tables.h"

namespace Tables {

namespace {

bool always(const table_input&) { return true; }

// The epistasis analyses write their trait lines as "_traitN".
bool epistasis_run(const table_input& in) {
    for (const trait_result& t : in.result.traits)
        if (t.epistasis_layout) return true;
    return false;
}

// The member pointer picks the block to look for. One trait that has it is enough, so a writer can
// meet other traits without the block.
template <typename Block, Block trait_result::*member>
bool any_block(const table_input& in) {
    for (const trait_result& t : in.result.traits)
        if ((t.*member).present) return true;
    return false;
}

// The analyses with environments write trait lines only into the companion.
bool companion_values(const table_input& in) {
    // The companion pointer may be null, so this must come before the loop.
    if (!in.companion) return false;
    for (const companion_trait& t : in.companion->traits)
        if (t.has_variance) return true;
    return false;
}

}  // namespace

const std::vector<table_kind>& all() {
    // Built on the first call and then shared, which keeps the returned reference valid.
    static const std::vector<table_kind> kinds = {
        {"qtl_effects.tsv", always, qtl_effects},
        {"epistasis_effects.tsv", epistasis_run, epistasis_effects},
        {"profile.tsv", any_block<scan_block, &trait_result::scan>, profile},
        {"selection.tsv", any_block<selection_block, &trait_result::selection>, selection},
        {"pair_selection.tsv", any_block<interaction_block, &trait_result::interaction>, pair_selection},
        {"scan2d.tsv", any_block<grid_block, &trait_result::grid>, scan2d},
        {"heritability.tsv", companion_values, heritability},
        {"variance_components.tsv", companion_values, variance_components},
        {"predictions.tsv", has_predictions, predictions},
    };
    return kinds;
}

}  // namespace Tables
