// A single-locus mapping object for tests, with the plain interval selector;
// a test places and reads its state through the public interface
// (get_result and set_result, edit_result.h).
#pragma once

#include <memory>
#include <ostream>

#include "input/data.h"
#include "mapping/mcim.h"
#include "selection/mk_slct.h"
#include "tests/mapping/edit_result.h"

// The mapping object on `pop`, its progress messages on `console` (which
// must outlive it).
inline std::unique_ptr<MCIM> new_mapping(const data& pop, std::ostream& console) {
    auto m = std::make_unique<MCIM>(std::make_unique<mk_slct>(pop), pop);
    m->set_console(console);
    return m;
}
