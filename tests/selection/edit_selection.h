// A test's way to place state in a selector: through its public interface,
// without opening its members.
#pragma once

#include <utility>

#include "selection/mk_slct.h"
#include "selection/mk_slct_i.h"

// Changes the interval selection of trait t of `s`: reads it, hands it to
// `edit` and puts it back (set_selection).
template <class Edit>
void edit_selection(mk_slct& s, int t, Edit edit) {
    interval_selection x = s.get_selection(t);
    edit(x);
    s.set_selection(t, std::move(x));
}

// The same for the pair selection of trait t of an interaction selector
// (get_pair_selection, set_pair_selection).
template <class Edit>
void edit_pair_selection(mk_slct_I& s, int t, Edit edit) {
    pair_selection x = s.get_pair_selection(t);
    edit(x);
    s.set_pair_selection(t, std::move(x));
}
