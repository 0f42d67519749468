// A test's way to place state in a mapping object: through its public
// interface, without opening its members.
#pragma once

#include <utility>

#include "mapping/mcim.h"
#include "mapping/trait_result.h"

// Changes the result of trait t of `m` through its public interface: reads
// it, hands it to `edit` and puts it back (set_result).
template <class Edit>
void edit_result(MCIM& m, int t, Edit edit) {
    trait_result r = m.get_result(t);
    edit(r);
    m.set_result(t, std::move(r));
}

// The same for the epistasis result of trait t (an epistasis analysis after
// reset_search_members, or a result that has one).
template <class Edit>
void edit_epistasis(MCIM& m, int t, Edit edit) {
    edit_result(m, t, [&](trait_result& r) { edit(r.epistasis.value()); });
}

// The same for the texts of trait t (set_texts).
template <class Edit>
void edit_texts(MCIM& m, int t, Edit edit) {
    MCIM::trait_texts x = m.get_texts(t);
    edit(x);
    m.set_texts(t, std::move(x));
}
