/*
 * Flattens an effect table into long-form output, one line per effect of each QTL or pair. The
 * column names and the cells are built by two separate functions that must keep the same order and
 * the same number of loci. Rows are sorted by map position through an index list, then each is
 * expanded by the layout object, which names its effects.
 */
#include "tools/tables/effect_rows.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "tools/tables/effect_cells.h"

namespace EffectRows {

std::vector<std::string> columns(int loci) {
    std::vector<std::string> c = {"trait", "trait_name"};
    for (int k = 0; k < loci; ++k) {
        // One locus gets plain column names; two get the suffixes "_i" and "_j" to keep them
        // distinct.
        const std::vector<std::string> l = TableInput::locus_columns(loci == 1 ? "" : (k == 0 ? "_i" : "_j"));
        c.insert(c.end(), l.begin(), l.end());
    }
    for (const char* n : {"effect", "environment", "mode", "estimate", "se", "p", "significant"}) c.push_back(n);
    return c;
}

void append(tsv_table& out, const table_input& in, const trait_result& t, const effect_table& table, int loci) {
    if (!table.present || table.rows.empty()) return;
    // The title line is taken to be directly above the first row, hence the minus 1. The empty
    // check before it makes front() valid.
    const effect_layout layout(table, t.epistasis_layout, in.result.file_name, table.rows.front().line - 1);
    std::vector<std::size_t> order(table.rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Compares locus by locus: the second decides only when neither first locus is before the
    // other. Full ties keep the file's order, and the table itself is not rearranged.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& la = table.rows[a].loci;
        const auto& lb = table.rows[b].loci;
        for (int k = 0; k < loci; ++k) {
            if (TableInput::before(la[k], lb[k])) return true;
            if (TableInput::before(lb[k], la[k])) return false;
        }
        return false;
    });
    for (std::size_t r : order) {
        const effect_row& row = table.rows[r];
        std::vector<std::string> head = {std::to_string(t.number), t.name};
        for (int k = 0; k < loci; ++k) {
            const std::vector<std::string> l = TableInput::locus_cells(in, row.loci[k]);
            head.insert(head.end(), l.begin(), l.end());
        }
        for (const effect_value& v : layout.values(row)) {
            // Copies the shared trait and locus cells, since head is needed again for the next
            // effect.
            std::vector<std::string> cells = head;
            cells.push_back(v.effect);
            // The data file's label of the environment when it is known, else
            // its number.
            const std::size_t t0 = static_cast<std::size_t>(t.number - 1);
            const bool labelled =
                t0 < in.env_labels.size() && static_cast<std::size_t>(v.environment) <= in.env_labels[t0].size();
            // Main effects have environment 0 and are caught first, so the index never becomes -1.
            // Environment 2 reads label index 1.
            cells.push_back(v.environment <= 0 ? Tsv::na
                            : labelled         ? in.env_labels[t0][v.environment - 1]
                                               : std::to_string(v.environment));
            cells.push_back(in.mode);
            cells.push_back(v.estimate);
            cells.push_back(v.se);
            cells.push_back(v.p);
            // The comparison is strict: a p equal to the threshold gives FALSE.
            cells.push_back(std::strtod(v.p.c_str(), nullptr) < in.sl_effect ? "TRUE" : "FALSE");
            out.add(std::move(cells));
        }
    }
}

}  // namespace EffectRows
