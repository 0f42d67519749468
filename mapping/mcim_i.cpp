// Construction, the epistasis run sequence and the interaction columns of the
// epistasis mapping object.
#include "mapping/mcim_i.h"

#include <array>

#include "mapping/analysis_variant.h"
#include "numeric/mat_func.h"
#include "numeric/progress.h"

MCIM_I::MCIM_I(interaction_selector slct, const data& population, const mapping_options& options)
    : MCIM(std::move(slct.owner), population, options), pair_ops(*slct.pairs) {
    const analysis_variant v = variant_of(get_column_kind(), true);
    qtl_table = v.qtl_table;
    pair_table = v.pair_table;
    computes_heritabilities = v.computes_heritabilities;
}

MCIM_I::~MCIM_I() = default;

void MCIM_I::search_qtl() {
    MCIM::search_qtl();
    search_epistasis();
}

void MCIM_I::reset_search_members() {
    for (trait_result& r : results) r.epistasis.emplace();
    for (trait_texts& x : texts) x.all_peaks_2d.clear();
}

void MCIM_I::search_epistasis() {
    // A trait (or a run) without a grid reads as empty lists and zero
    // thresholds in the writers.
    reset_search_members();
    if (opts.scan_2d) {
        message("Marker interval interaction analysis......");
        {
            // One unit per interval pair tested by the selector; the line is
            // cleared before the next message.
            const long n = static_cast<long>(selector->get_intervals().size());
            progress_step step(progress, "Marker interval interaction analysis", trait_num * n * (n - 1) / 2);
            pair_ops.select_interaction();
            std::vector<std::array<std::vector<int>, 2>> scan_pairs;
            pair_ops.get_scan_pairs(scan_pairs);
            for (int t = 0; t < trait_num && t < static_cast<int>(scan_pairs.size()); ++t)
                epistasis_of(t).scan_pairs = std::move(scan_pairs[t]);
        }
        message("Marker interval interaction analysis complete!");
        message("Partial 2D genome scan for epistasis ......");
        {
            // One unit per scanned interval pair.
            long pairs = 0;
            for (int t = 0; t < trait_num; ++t)
                if (has_grid(t)) pairs += static_cast<long>(pairs_to_scan(epistasis_of(t).scan_pairs).size());
            progress_step step(progress, "Partial 2D genome scan", pairs);
            scan_2d();
            set_scan_threshold_2d();
            find_peaks_2d(true);
            if (opts.show_all_peaks) {
                find_peaks_2d(false);
                format_all_peaks_2d(opts.max_decimal);
            }
            support_interval_2d();
            search_qtl_pairs();
            merge_qtl_pairs();
            select_epistasis();
            adjust_epistasis();
        }
        message("Partial 2D genome scan complete!");
    } else {
        message("searching for epistasis among single-locus effect QTLs......");
        search_qtl_pairs();
        merge_qtl_pairs();
        message("searching for epistasis complete......");
    }
}

namespace {

// The four products of the interaction columns of two loci from their
// additive tables, in kind order, the column of locus 2 first.
std::array<column_crossing::product, 4> epi_products(const Mat& a1, const Mat& a2) {
    return {{{&a2[0], &a1[0]},    // AmAm
             {&a2[1], &a1[1]},    // AeAe
             {&a2[1], &a1[0]},    // AmAe: maternal at locus 1, offspring at locus 2
             {&a2[0], &a1[1]}}};  // AeAm: offspring at locus 1, maternal at locus 2
}

}  // namespace

void MCIM_I::plain_epi_X(const Mat& a1, const Mat& a2, Mat& out) {
    const auto products = epi_products(a1, a2);
    column_crossing().apply_products(products.data(), products.size(), out);
}

void MCIM_I::epi_X(int t, const Mat& a1, const Mat& a2, Mat& out) const {
    const auto products = epi_products(a1, a2);
    crossing(t).apply_products(products.data(), products.size(), out);
}

void MCIM_I::pair_X(int t, int k, Mat& out) const {
    Mat a1, a2;
    const epistatic_pair& pair = epistasis_of(t).pairs[k];
    qtl_X_a(t, pair.loci[0].interval, pair.loci[0].pos, a1);
    qtl_X_a(t, pair.loci[1].interval, pair.loci[1].pos, a2);
    epi_X(t, a1, a2, out);
}

void MCIM_I::remove_pair(int t, int k) {
    std::vector<epistatic_pair>& pairs = epistasis_of(t).pairs;
    pairs.erase(pairs.begin() + k);
}

bool MCIM_I::has_grid(int t) const {
    return t < static_cast<int>(results.size()) && results[t].epistasis && !results[t].epistasis->scan_pairs[0].empty();
}

epistasis_result& MCIM_I::epistasis_of(int t) {
    // A result placed with set_result may come without an epistasis part.
    std::optional<epistasis_result>& e = results[t].epistasis;
    if (!e) e.emplace();
    return *e;
}

const epistasis_result& MCIM_I::epistasis_of(int t) const {
    // Before the search (or for a result placed without one) the epistasis
    // part reads as empty.
    static const epistasis_result none;
    const std::optional<epistasis_result>& e = results[t].epistasis;
    return e ? *e : none;
}
