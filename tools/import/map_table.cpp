/*
 * Turns a table into map entries, checking each row before it is stored. The third cell of the
 * first row decides whether that row is a header or a marker, and this must be settled before the
 * loop, since the messages take their column names from the header.
 */
#include "tools/import/map_table.h"

#include <unordered_map>

#include "input/parse_func.h"
#include "tools/import/import_error.h"
#include "tools/import/names.h"
#include "tools/import/table.h"

namespace hv_import {

map_table read_map_table(const std::string& file) {
    table t = read_table(file);
    // The message points at the first column that is missing: column 3 when the header has two
    // cells.
    if (t.header.cells.size() < 3) {
        throw cell_error(file, t.header.row, std::to_string(t.header.cells.size() + 1),
                         "a map table has three columns: marker, chromosome, position (cM)");
    }
    double v = 0;
    if (ParseFunc::whole_double(t.header.cells[2], v)) {
        // No header row: the first row is a marker; columns are named by number.
        t.rows.insert(t.rows.begin(), t.header);
        // The cells are blanked but not removed, so messages do not call a column by the first
        // marker's values.
        t.header.cells.assign(t.header.cells.size(), "");
    }
    map_table m;
    m.file = file;
    m.position_column = t.column(2);
    std::unordered_map<std::string, long> seen;
    for (const auto& r : t.rows) {
        map_entry e;
        e.marker = r.cells[0];
        e.chromosome = r.cells[1];
        e.row = r.row;
        for (std::size_t c = 0; c < 2; ++c) {
            const std::string fault = name_fault(r.cells[c], false);
            if (!fault.empty()) throw cell_error(file, r.row, t.column(c), fault);
        }
        if (!ParseFunc::whole_double(r.cells[2], e.position)) {
            throw cell_error(file, r.row, t.column(2), "the position \"" + shown(r.cells[2]) + "\" is not a number");
        }
        // Written as negated comparisons so that a NaN would be refused as well.
        if (!(e.position >= 0) || !(e.position < 1e9)) {
            throw cell_error(file, r.row, t.column(2),
                             "the position \"" + shown(r.cells[2]) + "\" is not between 0 and 1e9 cM");
        }
        // On a repeat, emplace leaves the earlier row number in place, and the message quotes it.
        const auto first = seen.emplace(e.marker, r.row);
        if (!first.second) {
            throw cell_error(file, r.row, t.column(0),
                             "the marker \"" + shown(e.marker) + "\" is named again (first in row " +
                                 std::to_string(first.first->second) + ")");
        }
        m.entries.push_back(e);
    }
    return m;
}

}  // namespace hv_import
