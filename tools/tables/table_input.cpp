/*
 * Translates between the ways a locus is given (chromosome and interval, global number g,
 * position) and turns it into table cells. Marker names are collected once by marker_names and
 * then read through flanks_of, which shows unknown ones as NA. Chromosomes and intervals in a
 * locus head count from 1, the vectors from 0. No function here checks bounds, so loci must lie on
 * the map.
 */
#include "tools/tables/table_input.h"

#include "input/data.h"
#include "mapping/result_record.h"
#include "tools/tables/tsv.h"

namespace TableInput {

int interval_number(const genome_axis& axis, int chr1, int k1) {
    int g = 0;
    // Each earlier chromosome adds its number of markers, one more than its intervals. After
    // chromosomes with 5 and 4 markers, interval 2 of the third is 5 + 4 + 2 = 11.
    for (int c = 0; c < chr1 - 1; ++c) g += static_cast<int>(axis.marker_positions(c).size());
    return g + k1;
}

std::pair<std::string, std::string> flanks_of(const table_input& in, int g) {
    const int c = in.axis.chr_of(g), k = in.axis.interval_on_chr(g);
    const std::string& left = in.marker_names[c][k];
    // Marker k + 1 exists only because g is a valid interval; the last marker of a chromosome
    // starts none.
    const std::string& right = in.marker_names[c][k + 1];
    return {left.empty() ? Tsv::na : left, right.empty() ? Tsv::na : right};
}

namespace {

void name_from_head(std::vector<std::vector<std::string>>& names, const locus_head& h) {
    const std::size_t dash = h.flanks.find('-');
    // With a second hyphen the split between the two names would be ambiguous, so the head is
    // ignored.
    if (dash == std::string::npos || h.flanks.find('-', dash + 1) != std::string::npos) return;
    if (dash == 0 || dash + 1 == h.flanks.size()) return;
    std::vector<std::string>& chr = names[h.chr - 1];
    // Interval 3 lies between the markers at indices 2 and 3. A later head naming the same marker
    // replaces the earlier name.
    chr[h.interval_on_chr - 1] = h.flanks.substr(0, dash);
    chr[h.interval_on_chr] = h.flanks.substr(dash + 1);
}

void names_from_rows(std::vector<std::vector<std::string>>& names, const std::vector<effect_row>& rows) {
    for (const effect_row& r : rows)
        for (const locus_head& h : r.loci) name_from_head(names, h);
}

}  // namespace

std::vector<std::vector<std::string>> marker_names(const genome_axis& axis, const result_file& result,
                                                   const data* pop) {
    std::vector<std::vector<std::string>> names;
    // Every marker of the map gets an empty name first, so the result has the map's shape whatever
    // the source covers.
    for (int c = 0; c < axis.chr_num(); ++c) names.emplace_back(axis.marker_positions(c).size());
    if (pop) {
        // Bounded by both the map and the data file, so markers that only one of them has are
        // passed over.
        for (int c = 0; c < axis.chr_num() && c < static_cast<int>(pop->marker_names.size()); ++c)
            for (std::size_t k = 0; k < names[c].size() && k < pop->marker_names[c].size(); ++k)
                names[c][k] = pop->marker_names[c][k];
        return names;
    }
    // Row heads name only the markers beside reported loci; the others stay empty.
    for (const trait_result& t : result.traits) {
        names_from_rows(names, t.qtl_effects.rows);
        names_from_rows(names, t.epistasis_effects.rows);
        names_from_rows(names, t.peaks_1d.rows);
        names_from_rows(names, t.peaks_2d.rows);
    }
    return names;
}

// The order here must match locus_cells, ten entries each, as nothing ties a cell to its column
// but its place.
std::vector<std::string> locus_columns(const std::string& suffix) {
    std::vector<std::string> names = {"qtl_label",    "interval_code", "chromosome",      "interval",     "left_marker",
                                      "right_marker", "position",      "genome_position", "support_from", "support_to"};
    for (std::string& n : names) n += suffix;
    return names;
}

std::vector<std::string> locus_cells(const table_input& in, const locus_head& h) {
    const int c = h.chr - 1;
    const int g = interval_number(in.axis, h.chr, h.interval_on_chr);
    const auto flanks = flanks_of(in, g);
    return {qtl_label(in.axis.chr_name(c), h.position),
            h.label,
            in.axis.chr_name(c),
            std::to_string(g),
            flanks.first,
            flanks.second,
            Tsv::fixed(h.position, 1),
            Tsv::derived(in.axis.at_chr(c, h.position)),
            h.has_range ? Tsv::fixed(h.lower, 1) : Tsv::na,
            h.has_range ? Tsv::fixed(h.upper, 1) : Tsv::na};
}

bool before(const locus_head& a, const locus_head& b) {
    if (a.chr != b.chr) return a.chr < b.chr;
    return a.position < b.position;
}

}  // namespace TableInput
