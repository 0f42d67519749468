// Critical values of the scan, peaks of the F profile, the stepwise choice of
// QTL, their support intervals and the merge of overlapping QTL.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "input/data.h"
#include "mapping/mcim.h"
#include "mapping/scan_func.h"
#include "models/hend3_st.h"
#include "numeric/f_dist.h"
#include "selection/threshold_func.h"

namespace {

// Neighbouring scan positions lie on one chromosome exactly when their
// intervals differ by at most 1: the last marker of a chromosome starts no
// interval, so the intervals of two chromosomes differ by at least 2.
bool same_chromosome(const std::vector<int>& interval, int i, int j) {
    return std::abs(interval[i] - interval[j]) <= 1;
}

}  // namespace

// Must follow the scan, which fills the profile, and precede find_peaks with use_threshold,
// format_all_peaks and select_qtl, which read critical.F or critical.p.
void MCIM::set_scan_threshold() {
    const double alpha = opts.SL_QTL;
    for (int t = 0; t < trait_num; ++t) {
        scan_profile& profile = results[t].profile;
        results[t].critical = ThresholdFunc::critical_value_of(permutation_times, profile.perm_max, profile.p,
                                                               profile.df1, profile.df2, alpha);
    }
}

// The returned loci carry only interval, position and scan index. Their columns come from
// select_qtl and their bounds from support_interval.
std::vector<locus> MCIM::find_peaks(int t, bool use_threshold) const {
    std::vector<locus> out;
    const scan_profile& profile = results[t].profile;
    const double F_critical = results[t].critical.F;
    const Vec& F = profile.F;
    const std::vector<int>& g = profile.interval;
    const int n = static_cast<int>(F.size());
    const int f = ScanFunc::window_steps(opts.filter_window, opts.walk_speed, n);
    for (int e = 0; e < n; ++e) {
        // An F of 0 (a test without degrees of freedom) is never significant.
        if (use_threshold && (F[e] < F_critical || !(F[e] > 0))) continue;
        // Window of at most f positions on each side, within the chromosome.
        int left = e;
        while (left > 0 && same_chromosome(g, left, left - 1) && left - 1 >= e - f) --left;
        int right = e;
        while (right < n - 1 && same_chromosome(g, right, right + 1) && right + 1 <= e + f) ++right;
        bool is_peak = true;
        // Only a strictly higher neighbour rejects a position, so ties all survive: with F values
        // 7, 9, 9, 4 and a window of one step, both 9s become peaks. An F below 1 is rejected as
        // soon as the window holds another position.
        for (int j = left; j <= right; ++j)
            if (j != e && (F[e] < F[j] || F[e] < 1.0)) is_peak = false;
        if (!is_peak) continue;
        locus peak;
        peak.interval = g[e];
        peak.pos = profile.pos[e];
        // This index into the profile is how format_all_peaks, support_interval and merge_overlaps
        // find the peak's F again, so the profile must not be rebuilt while the loci are in use.
        peak.scan_index = e;
        out.push_back(std::move(peak));
    }
    return out;
}

void MCIM::format_all_peaks() {
    const int iw = interval_width();
    const int dw = opts.max_decimal + 8;
    // Clearing every trait first leaves an empty text for traits without peaks, and output then
    // prints nothing for them.
    for (trait_texts& x : texts) x.all_peaks.clear();
    for (int t = 0; t < trait_num; ++t) {
        if (results[t].all_peaks.empty()) continue;
        std::ostringstream buf;
        buf.setf(std::ios::fixed, std::ios::floatfield);
        buf.setf(std::ios::left, std::ios::adjustfield);
        buf.precision(2);
        buf << "_all_peaks_1D\n";
        buf << "_critical_value " << results[t].critical.F << '\n';
        buf << std::setw(10) << "QTL" << std::setw(iw) << "interval" << std::setw(12) << "position" << std::setw(dw)
            << "F" << '\n';
        for (const locus& peak : results[t].all_peaks) {
            // The two zeros stand in for the range, which is not printed when with_range is false.
            write_row_head(peak.interval, buf, iw, false, peak.pos, 0, 0);
            buf.precision(2);
            buf << std::setw(10) << results[t].profile.F[peak.scan_index] << '\n';
        }
        buf << '\n';
        texts[t].all_peaks = buf.str();
    }
}

// Tests the QTL of a trait jointly, passing the scan's critical p-value as both stepwise levels,
// and drops those not kept. The survivors leave with their design columns filled.
void MCIM::select_qtl() {
    for (int t = 0; t < trait_num; ++t) {
        const int n = static_cast<int>(results[t].qtl.size());
        if (n == 0) continue;
        // Mean, replications and environments only: no cofactor intervals.
        std::unique_ptr<Hend3_ST> h = new_hend3(0, t);
        std::vector<Mat> cols(n);
        for (int q = 0; q < n; ++q) qtl_X(t, results[t].qtl[q].interval, results[t].qtl[q].pos, cols[q]);
        const std::vector<int> kept = h->Stepwise(cols, results[t].critical.p, results[t].critical.p);
        // Columns are handed over before any removal, while index q still means the same QTL in
        // both lists.
        for (int q = 0; q < n; ++q) results[t].qtl[q].cols = std::move(cols[q]);
        // Going from the end keeps the lower indices valid: with four QTL and 0 and 2 kept, 3 is
        // removed, then 1. In ascending order, removing 1 would shift QTL 2 into its place.
        for (int q = n - 1; q >= 0; --q)
            if (std::find(kept.begin(), kept.end(), q) == kept.end()) remove_qtl(t, q);
    }
}

void MCIM::support_interval() {
    for (int t = 0; t < trait_num; ++t) {
        const scan_profile& profile = results[t].profile;
        const Vec& F = profile.F;
        const std::vector<int>& g = profile.interval;
        const int n = static_cast<int>(F.size());
        // For fixed degrees of freedom the p-value falls as F rises, so walking away from a peak
        // looks for a sufficient drop in F.
        auto p = [&](int i) { return StatFunc::FProb(profile.df1, profile.df2, F[i]); };
        auto map_position = [&](int i) {
            const int c = pop.get_chr_of(g[i]);
            return pop.get_pos(c, pop.get_pos_in_chr(g[i])) + profile.pos[i];
        };
        for (locus& q : results[t].qtl) {
            const int j = q.scan_index;
            // With p0 = 0.001 the walk on either side stops at the first position whose p-value is
            // above 0.01. A peak at the end of its chromosome's positions gets its own position as
            // that bound.
            const double p0 = p(j);
            // Out to the first position on each side whose p-value exceeds ten
            // times the peak's (that position included), or to the end of the
            // chromosome's positions.
            int i = j;
            while (i > 0 && same_chromosome(g, i, i - 1)) {
                --i;
                if (p(i) > 10 * p0) break;
            }
            // Bounds are map positions on the chromosome, not scan indices, so they can be
            // compared only between loci of one chromosome.
            q.lower = map_position(i);
            i = j;
            while (i < n - 1 && same_chromosome(g, i, i + 1)) {
                ++i;
                if (p(i) > 10 * p0) break;
            }
            q.upper = map_position(i);
        }
    }
}

// Needs the bounds from support_interval. Order matters: take A 10-20 with F 15, B 18-30 with F 9
// and C 28-40 with F 12, all on one chromosome. A removes B first, then A and C do not overlap, so
// both stay although B touched each of them.
void MCIM::merge_overlaps() {
    for (int t = 0; t < trait_num; ++t) {
        const Vec& F = results[t].profile.F;
        std::vector<locus>& list = results[t].qtl;
        int k = 0;
        while (k < static_cast<int>(list.size())) {
            int l = k + 1;
            while (l < static_cast<int>(list.size())) {
                // Taken anew on each pass, because a removal shifts the elements these references
                // point to.
                const locus& a = list[k];
                const locus& b = list[l];
                const bool same_chr = pop.get_chr_of(b.interval) == pop.get_chr_of(a.interval);
                // Closed intervals: touching ends overlap.
                const bool overlap = same_chr && b.lower <= a.upper && a.lower <= b.upper;
                if (!overlap) {
                    ++l;
                } else if (F[b.scan_index] >= F[a.scan_index]) {
                    // On equal F the earlier QTL goes. Whatever now stands at k has not been
                    // compared with all that follow, hence the restart of l.
                    remove_qtl(t, k);  // the later QTL stays; compare it again
                    l = k + 1;
                } else {
                    // l is not advanced, since the next QTL has moved into this place.
                    remove_qtl(t, l);
                }
            }
            // Here the QTL at k overlaps none of the later ones, so it is final.
            ++k;
        }
    }
}

// Chromosome and interval are counted from 0 inside and from 1 in the label: chromosome 0,
// interval 2 gives "1-3".
std::string MCIM::locus_label(int g) const {
    return std::to_string(pop.get_chr_of(g) + 1) + "-" + std::to_string(pop.get_pos_in_chr(g) + 1);
}

// x is an offset within the interval and is added to the interval's map position, whereas lo and
// hi are printed as given and must already be map positions.
void MCIM::write_row_head(int g, std::ostream& os, int iw, bool with_range, double x, double lo, double hi) const {
    const int c = pop.get_chr_of(g);
    const int k = pop.get_pos_in_chr(g);
    std::string left, right;
    pop.get_flank_names(c, k, left, right);

    std::ostringstream cell;
    cell.setf(std::ios::fixed, std::ios::floatfield);
    cell.precision(1);
    std::ostringstream buf;
    buf.setf(std::ios::fixed, std::ios::floatfield);
    buf.setf(std::ios::left, std::ios::adjustfield);
    buf.precision(1);
    buf << std::setw(10) << locus_label(g);
    buf << std::setw(iw) << left + "-" + right;
    buf << std::setw(12) << pop.get_pos(c, k) + x;
    if (with_range) {
        // The range is joined into one string first, because setw pads only the next item written
        // and would otherwise apply to lo alone.
        cell << lo << '-' << hi;
        buf << std::setw(15) << cell.str();
    }
    // Formatting in a local buffer leaves the caller's precision and flags untouched.
    os << buf.str();
}
