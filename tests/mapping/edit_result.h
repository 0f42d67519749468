// A test's way to place state in a mapping object: through its public
// interface, without opening its members.
#pragma once

#include <utility>

#include "mapping/mcim.h"
#include "mapping/trait_result.h"

// Changes the result of trait t of `m` through its public interface: reads
// it, hands it to `edit` and puts it back (set_result).
template <class Edit>
void edit_result(MCIM& m, int t, Edit edit)
{
    trait_result r = m.get_result(t);
    edit(r);
    m.set_result(t, std::move(r));
}
