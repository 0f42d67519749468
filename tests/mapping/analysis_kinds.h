// The four analyses of a whole run, for tests that run each of them on the
// same kind of data: the mapping class with its real selector.
#pragma once

#include <memory>

#include "input/data.h"
#include "mapping/mapping_options.h"
#include "mapping/mcim.h"
#include "mapping/mcim_i.h"
#include "selection/mk_slct.h"
#include "selection/mk_slct_i.h"

namespace analysis_kinds {

enum class kind { single, environments, epistasis, epistasis_environments };

inline bool with_env(kind k) { return k == kind::environments || k == kind::epistasis_environments; }
inline bool with_pairs(kind k) { return k == kind::epistasis || k == kind::epistasis_environments; }

// The column kind of analysis `k`.
inline mk_slct::columns columns_of(kind k) {
    return with_env(k) ? mk_slct::columns::by_environment : mk_slct::columns::plain;
}

// The mapping object of analysis `k` on `pop` (which must outlive it).
inline std::unique_ptr<MCIM> new_analysis(kind k, const data& pop, const mapping_options& o) {
    if (with_pairs(k)) return std::make_unique<MCIM_I>(std::make_unique<mk_slct_I>(pop, columns_of(k)), pop, o);
    return std::make_unique<MCIM>(std::make_unique<mk_slct>(pop, columns_of(k)), pop, o);
}

}  // namespace analysis_kinds
