/*
 * Reads a genotype table into a set stored by marker: one string of codes per marker, with one
 * character per line. The header row is checked first and fixes the markers, then each row appends
 * one character to each marker's string. Names and codes are checked on the way, and the first
 * fault throws with its place in the table. The set can later be cut down to some of its lines.
 */
#include "tools/import/genotypes.h"

#include <unordered_map>

#include "tools/import/import_error.h"
#include "tools/import/names.h"
#include "tools/import/table.h"

namespace hv_import {

genotype_set read_genotype_table(const std::string& file, const genotype_codes& codes, std::ostream& log) {
    const table t = read_table(file);
    report_short_rows(t, log);
    genotype_set set;
    set.file = file;
    const std::size_t width = t.header.cells.size();
    if (width < 2) throw cell_error(file, t.header.row, "2", "the header row names no marker");

    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t c = 1; c < width; ++c) {
        const std::string& name = t.header.cells[c];
        const std::string fault = name_fault(name, false);
        if (!fault.empty()) throw cell_error(file, t.header.row, t.column(c), fault);
        // Marker names are compared exactly, letter case included. A failed emplace keeps the
        // first entry, so a repeat in the third column of a name from the second reports column 2
        // (index 1, plus 1).
        if (!seen.emplace(name, c).second) {
            throw cell_error(file, t.header.row, t.column(c),
                             "the marker \"" + shown(name) + "\" is named again (first in column " +
                                 std::to_string(seen[name] + 1) + ")");
        }
        set.markers.push_back(name);
        set.origin.push_back(file + ", column " + t.column(c));
        set.calls.emplace_back();
        set.calls.back().reserve(t.rows.size());
    }

    std::unordered_map<std::string, long> line_rows;
    for (const auto& r : t.rows) {
        const std::string& name = r.cells[0];
        const std::string fault = name_fault(name, true);
        if (!fault.empty()) throw cell_error(file, r.row, t.column(0), fault);
        const auto first = line_rows.emplace(upper(name), r.row);
        if (!first.second) {
            throw cell_error(file, r.row, t.column(0),
                             "the line \"" + shown(name) + "\" is named again (first in row " +
                                 std::to_string(first.first->second) +
                                 "; names are compared without regard to letter case)");
        }
        set.lines.push_back(name);
        for (std::size_t c = 1; c < width; ++c) {
            const char code = codes.lookup(r.cells[c]);
            if (code == 0) {
                throw cell_error(file, r.row, t.column(c),
                                 "the genotype \"" + shown(r.cells[c]) + "\" is none of the codes (" +
                                     codes.describe() + "; see --codes)");
            }
            // Column c belongs to marker c - 1, as column 0 holds the line name. One character per
            // row keeps character i of a marker's string on line i.
            set.calls[c - 1].push_back(code);
        }
    }
    if (set.lines.empty()) throw cell_error(file, t.header.row + 1, "1", "the table has no line");
    return set;
}

// Needs one entry in keep per line. Names and calls are filtered by the same flags, so both stay
// aligned; line indexes held elsewhere must be renumbered by the caller.
void keep_lines(genotype_set& set, const std::vector<bool>& keep) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < set.lines.size(); ++i) {
        if (keep[i]) lines.push_back(set.lines[i]);
    }
    for (auto& calls : set.calls) {
        std::string kept;
        kept.reserve(lines.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (keep[i]) kept.push_back(calls[i]);
        }
        calls.swap(kept);
    }
    set.lines.swap(lines);
}

}  // namespace hv_import
