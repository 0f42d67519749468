// Opens the protected state of the mapping object so that a test can set scan
// profiles, thresholds and QTL lists directly; results are read through the
// public interface (get_result, get_qtl and the other accessors).
#pragma once

#include <memory>
#include <sstream>

#include "input/data.h"
#include "mapping/mcim.h"
#include "selection/mk_slct.h"
#include "tests/mapping/edit_result.h"

struct mapping_probe : MCIM {
    // Progress messages go to `console_text`.
    explicit mapping_probe(const data& pop) : MCIM(std::make_unique<mk_slct>(pop), pop)
    {
        set_console(console_text);
    }

    std::ostringstream console_text;

};
