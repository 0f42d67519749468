#include "tools/tables/tables.h"

namespace Tables {

namespace {

bool always(const table_input&) { return true; }

// The epistasis analyses write their trait lines as "_traitN".
bool epistasis_run(const table_input& in)
{
    for (const trait_result& t : in.result.traits)
        if (t.epistasis_layout) return true;
    return false;
}

}  // namespace

const std::vector<table_kind>& all()
{
    static const std::vector<table_kind> kinds = {
        {"qtl_effects.tsv", always, qtl_effects},
        {"epistasis_effects.tsv", epistasis_run, epistasis_effects},
    };
    return kinds;
}

}  // namespace Tables
