/*
 * Turns the companion heritability file into two tables: one of h2 per QTL or pair and effect, one
 * of variance shares per trait. Both walk the companion's traits and dereference in.companion, so
 * the run must have left that file. For the first table each interval label is checked against the
 * map, then serves as sort key and as source of the chromosome and interval cells. Values are
 * passed on as the text the companion holds.
 */
#include <algorithm>
#include <numeric>

#include "tools/tables/tables.h"

namespace Tables {

namespace {

struct locus_label {
    int chr = 0, k = 0;  // both from 1
};

// "C-K" of a heritability row, checked against the map.
locus_label parse_label(const table_input& in, const std::string& label, int line) {
    locus_label l;
    // Without a hyphen both numbers stay 0 and the test below fails before the map is asked. Text
    // that is not a number also becomes 0 through atoi.
    const std::size_t dash = label.find('-');
    if (dash != std::string::npos) {
        l.chr = std::atoi(label.substr(0, dash).c_str());
        l.k = std::atoi(label.substr(dash + 1).c_str());
    }
    if (dash == std::string::npos || !in.axis.has_locus(l.chr, l.k))
        throw "The heritability file \"" + in.companion->file_name + "\", line " + std::to_string(line) +
            ": the map has no interval \"" + label + "\"";
    return l;
}

bool label_before(const locus_label& a, const locus_label& b) { return a.chr != b.chr ? a.chr < b.chr : a.k < b.k; }

void append_rows(tsv_table& out, const table_input& in, const companion_trait& t,
                 const std::vector<heritability_row>& rows) {
    // All labels are parsed before a row is added, so a label off the map throws before this call
    // has written anything. A single QTL gets 0, 0 as its second locus.
    std::vector<std::pair<locus_label, locus_label>> labels;
    for (const heritability_row& r : rows)
        labels.emplace_back(parse_label(in, r.qtl_i, r.line),
                            r.qtl_j.empty() ? locus_label{} : parse_label(in, r.qtl_j, r.line));
    // Sorting indices keeps rows and labels aligned. Pairs 2-1/3-4, 1-5/2-2 and 1-5/1-9 give the
    // order 2, 1, 0: the first locus decides, then the second.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (label_before(labels[a].first, labels[b].first)) return true;
        if (label_before(labels[b].first, labels[a].first)) return false;
        return label_before(labels[a].second, labels[b].second);
    });
    const auto locus = [&](std::vector<std::string>& cells, const std::string& label, const locus_label& l) {
        if (label.empty()) {
            cells.insert(cells.end(), {Tsv::na, Tsv::na, Tsv::na});
            return;
        }
        cells.insert(cells.end(), {label, in.axis.chr_name(l.chr - 1),
                                   std::to_string(TableInput::interval_number(in.axis, l.chr, l.k))});
    };
    for (std::size_t i : order) {
        const heritability_row& r = rows[i];
        // One row per effect; values is read at the index of effects, so the two lists must match
        // in length.
        for (std::size_t e = 0; e < r.effects.size(); ++e) {
            std::vector<std::string> cells = {std::to_string(t.number), t.name};
            locus(cells, r.qtl_i, labels[i].first);
            locus(cells, r.qtl_j, labels[i].second);
            cells.push_back(r.effects[e]);
            cells.push_back(r.values[e]);
            out.add(std::move(cells));
        }
    }
}

}  // namespace

// The companion file lists the QTLs in the order of the analysis's QTL list
// and gives only their labels; the rows are put in genome order by
// chromosome and interval.
tsv_table heritability(const table_input& in) {
    tsv_table out({"trait", "trait_name", "interval_code_i", "chromosome_i", "interval_i", "interval_code_j",
                   "chromosome_j", "interval_j", "effect", "h2"});
    for (const companion_trait& t : in.companion->traits) {
        // Single QTLs come before pairs within a trait, each group sorted on its own.
        append_rows(out, in, t, t.qtl_rows);
        append_rows(out, in, t, t.pair_rows);
    }
    return out;
}

tsv_table variance_components(const table_input& in) {
    static const char* const shares[] = {"Am", "Ae", "Dm", "De", "AmAm", "AeAe", "AmAe", "AeAm", "e"};
    std::vector<std::string> header = {"trait", "trait_name", "population_mean", "phenotypic_variance",
                                       "total_heritability"};
    for (const char* s : shares) header.push_back(std::string(s) == "e" ? "residual_share" : "h2_" + std::string(s));
    tsv_table out(header);
    for (const companion_trait& t : in.companion->traits) {
        if (!t.has_variance) continue;
        std::vector<std::string> row = {std::to_string(t.number), t.name, t.mean, t.phenotypic_variance,
                                        t.total_heritability};
        for (const char* s : shares) {
            // The share is looked up by name, so the companion may list them in its own order; one
            // it lacks becomes NA and the columns stay aligned.
            const auto at = std::find(t.shares.begin(), t.shares.end(), s);
            row.push_back(at == t.shares.end() ? Tsv::na : t.share_values[at - t.shares.begin()]);
        }
        out.add(std::move(row));
    }
    return out;
}

}  // namespace Tables
