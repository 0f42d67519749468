// Critical values of the scan, peaks of the F profile, the stepwise choice of
// QTL, their support intervals and the merge of overlapping QTL.
#include <algorithm>
#include <iomanip>
#include <optional>
#include <sstream>

#include "input/data.h"
#include "mapping/mcim.h"
#include "mapping/peak_rules.h"
#include "mapping/result_blocks.h"
#include "mapping/scan_func.h"
#include "models/hend3_st.h"
#include "selection/threshold_func.h"

// Runs after genome_scan, which fills perm_max only with permutations and p only without them.
// Both lists are passed on, together with the degrees of freedom, and the method option decides
// how they are used.
void MCIM::set_scan_threshold() {
    const double alpha = opts.SL_QTL;
    for (int t = 0; t < trait_num; ++t) {
        scan_profile& profile = results[t].profile;
        results[t].critical = ThresholdFunc::critical_value_of(opts.thresholds.method, profile.perm_max, profile.p,
                                                               profile.df1, profile.df2, alpha);
    }
}

std::vector<locus> MCIM::find_peaks(int t, bool use_threshold) const {
    const scan_profile& profile = results[t].profile;
    const int f = ScanFunc::window_steps(opts.filter_window, opts.walk_speed, static_cast<int>(profile.F.size()));
    // An empty optional makes every scan position a candidate; with a value, positions below the
    // critical F are dropped before their window is looked at.
    const std::optional<double> critical = use_threshold ? std::optional<double>(results[t].critical.F) : std::nullopt;
    std::vector<locus> out;
    for (int e : PeakRules::find_peaks(profile.F, profile.interval, f, critical)) {
        locus peak;
        peak.interval = profile.interval[e];
        peak.pos = profile.pos[e];
        // The scan index ties the locus to its entry in the profile lists. It holds only as long
        // as the profile is the one searched here, because support_interval and merge_overlaps
        // look up F through it.
        peak.scan_index = e;
        out.push_back(std::move(peak));
    }
    return out;
}

void MCIM::format_all_peaks() {
    const int iw = interval_width();
    const int dw = opts.max_decimal + 8;
    // All traits are cleared first, since the loop below skips a trait without peaks and would
    // otherwise leave its text from an earlier call.
    for (trait_texts& x : texts) x.all_peaks.clear();
    for (int t = 0; t < trait_num; ++t) {
        if (results[t].all_peaks.empty()) continue;
        std::ostringstream buf;
        buf.setf(std::ios::fixed, std::ios::floatfield);
        buf.setf(std::ios::left, std::ios::adjustfield);
        buf.precision(2);
        buf << ResultBlocks::all_peaks_1d << '\n';
        buf << ResultBlocks::critical_value << ' ' << results[t].critical.F << '\n';
        const auto& title = ResultBlocks::locus_titles;
        buf << std::setw(10) << title[0] << std::setw(iw) << title[1] << std::setw(12) << title[2] << std::setw(dw)
            << "F" << '\n';
        for (const locus& peak : results[t].all_peaks) {
            write_row_head(peak.interval, buf, iw, false, peak.pos, 0, 0);
            buf.precision(2);
            buf << std::setw(10) << results[t].profile.F[peak.scan_index] << '\n';
        }
        buf << '\n';
        texts[t].all_peaks = buf.str();
    }
}

// Refits the candidate QTL of each trait together and keeps those that the stepwise choice
// retains. The critical p of the scan serves as both levels passed to Stepwise, so
// set_scan_threshold has to come first.
void MCIM::select_qtl() {
    for (int t = 0; t < trait_num; ++t) {
        const int n = static_cast<int>(results[t].qtl.size());
        if (n == 0) continue;
        // Mean, replications and environments only: no cofactor intervals.
        std::unique_ptr<Hend3_ST> h = new_hend3(0, t);
        std::vector<Mat> cols(n);
        for (int q = 0; q < n; ++q) qtl_X(t, results[t].qtl[q].interval, results[t].qtl[q].pos, cols[q]);
        const std::vector<int> kept = h->Stepwise(cols, results[t].critical.p, results[t].critical.p);
        // The columns go to their loci while q still numbers both lists alike; after the first
        // removal the two could no longer be matched by index.
        for (int q = 0; q < n; ++q) results[t].qtl[q].cols = std::move(cols[q]);
        // Removal runs from the back so that the lower indices still mean what they meant in kept.
        // With four QTL and kept {0, 2}, number 3 goes first and then number 1.
        for (int q = n - 1; q >= 0; --q)
            if (std::find(kept.begin(), kept.end(), q) == kept.end()) remove_qtl(t, q);
    }
}

void MCIM::support_interval() {
    for (int t = 0; t < trait_num; ++t) {
        const scan_profile& profile = results[t].profile;
        // A scan position is stored as an offset from its left marker, so a marker at 20 with an
        // offset of 5 gives 25 on the chromosome's map.
        auto map_position = [&](int i) {
            const int g = profile.interval[i];
            const int c = pop.get_chr_of(g);
            return pop.get_pos(c, pop.get_pos_in_chr(g)) + profile.pos[i];
        };
        for (locus& q : results[t].qtl) {
            const PeakRules::span s =
                PeakRules::support_span(profile.F, profile.interval, q.scan_index, profile.df1, profile.df2);
            q.lower = map_position(s.first);
            q.upper = map_position(s.last);
        }
    }
}

// Needs the lower and upper bounds from support_interval. Only the bounds, the chromosome and the
// peak F enter the decision.
void MCIM::merge_overlaps() {
    for (int t = 0; t < trait_num; ++t) {
        const Vec& F = results[t].profile.F;
        std::vector<locus>& list = results[t].qtl;
        std::vector<PeakRules::supported_peak> peaks;
        // Built in the order of the QTL list, so the indices that come back in kept apply to that
        // list directly.
        for (const locus& q : list) peaks.push_back({pop.get_chr_of(q.interval), q.lower, q.upper, F[q.scan_index]});
        const std::vector<int> kept = PeakRules::merge_overlaps(peaks);
        for (int q = static_cast<int>(list.size()) - 1; q >= 0; --q)
            if (std::find(kept.begin(), kept.end(), q) == kept.end()) remove_qtl(t, q);
    }
}

// Chromosomes and markers count from 0 inside and from 1 in the output: the first marker of the
// first chromosome is "1-1".
std::string MCIM::locus_label(int g) const {
    return std::to_string(pop.get_chr_of(g) + 1) + "-" + std::to_string(pop.get_pos_in_chr(g) + 1);
}

void MCIM::write_row_head(int g, std::ostream& os, int iw, bool with_range, double x, double lo, double hi) const {
    const int c = pop.get_chr_of(g);
    const int k = pop.get_pos_in_chr(g);
    std::string left, right;
    pop.get_flank_names(c, k, left, right);

    // The range is put together in a stream of its own because setw pads only the next item
    // written; sent directly, the width would apply to lo alone.
    std::ostringstream cell;
    cell.setf(std::ios::fixed, std::ios::floatfield);
    cell.precision(1);
    // The row is formatted in a local buffer, which leaves the flags and precision of the caller's
    // stream untouched.
    std::ostringstream buf;
    buf.setf(std::ios::fixed, std::ios::floatfield);
    buf.setf(std::ios::left, std::ios::adjustfield);
    buf.precision(1);
    // The widths are minimums: a longer label or marker name is printed whole and pushes the later
    // columns to the right.
    buf << std::setw(10) << locus_label(g);
    buf << std::setw(iw) << left + "-" + right;
    buf << std::setw(12) << pop.get_pos(c, k) + x;
    if (with_range) {
        cell << lo << '-' << hi;
        buf << std::setw(15) << cell.str();
    }
    os << buf.str();
}
