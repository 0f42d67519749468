// The four analyses of a whole run, for tests that run each of them on the
// same kind of data: the mapping class with its real selector.
#pragma once

#include <memory>

#include "input/data.h"
#include "mapping/mapping_options.h"
#include "mapping/mcim.h"
#include "mapping/mcim_e.h"
#include "mapping/mcim_i.h"
#include "mapping/mcim_ie.h"
#include "selection/mk_slct.h"
#include "selection/mk_slct_e.h"
#include "selection/mk_slct_i.h"
#include "selection/mk_slct_ie.h"

namespace analysis_kinds {

enum class kind { single, environments, epistasis, epistasis_environments };

inline bool with_env(kind k) { return k == kind::environments || k == kind::epistasis_environments; }
inline bool with_pairs(kind k) { return k == kind::epistasis || k == kind::epistasis_environments; }

// The mapping object of analysis `k` on `pop` (which must outlive it).
inline std::unique_ptr<MCIM> new_analysis(kind k, const data& pop, const mapping_options& o) {
    switch (k) {
        case kind::environments:
            return std::make_unique<MCIM_E>(std::make_unique<mk_slct_E>(pop), pop, o);
        case kind::epistasis:
            return std::make_unique<MCIM_I>(std::make_unique<mk_slct_I>(pop), pop, o);
        case kind::epistasis_environments:
            return std::make_unique<MCIM_IE>(std::make_unique<mk_slct_IE>(pop), pop, o);
        case kind::single:
            break;
    }
    return std::make_unique<MCIM>(std::make_unique<mk_slct>(pop), pop, o);
}

}  // namespace analysis_kinds
