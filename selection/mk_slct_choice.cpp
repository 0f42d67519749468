// Choice of the cofactor intervals: local maxima above the critical F, their
// stepwise thinning, the cofactors of a tested interval and the result block.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "input/data.h"
#include "models/hend3_st.h"
#include "selection/mk_slct.h"
#include "selection/threshold_func.h"

void mk_slct::pick_candidates() {
    for (interval_selection& s : selections) {
        s.selected.clear();
        s.selected_X.clear();
    }
    for (int t = 0; t < trait_num; ++t) {
        const Vec& F = selections[t].F;
        for (int k = 0; k < interval_num; ++k) {
            // An F of 0 (a test without degrees of freedom) is never significant.
            if (F[k] < selections[t].critical.F || !(F[k] > 0)) continue;
            // Up to two intervals on each side, never past a chromosome end:
            // an interval that does not start at the first marker has its left
            // neighbour at k - 1, one whose right marker is not the last has
            // its right neighbour at k + 1.
            int left = k;
            if (!pop.is_first_marker(intervals[k])) {
                left = k - 1;
                if (!pop.is_first_marker(intervals[left])) left = left - 1;
            }
            int right = k;
            if (!pop.is_last_marker(intervals[k] + 1)) {
                right = k + 1;
                if (!pop.is_last_marker(intervals[right] + 1)) right = right + 1;
            }
            bool is_max = true;
            for (int j = left; j <= right; ++j)
                if (j != k && F[k] < F[j]) is_max = false;
            if (is_max) selections[t].selected.push_back(intervals[k]);
        }
        for (int g : selections[t].selected) {
            selections[t].selected_X.emplace_back();
            interval_X(t, g, selections[t].selected_X.back());
        }
    }
}

void mk_slct::refine() {
    for (int t = 0; t < trait_num; ++t) {
        const int m = static_cast<int>(selections[t].selected.size());
        if (m == 0) continue;
        const double level = ThresholdFunc::sidak_level(opts.SL_marker, m);
        std::unique_ptr<Hend3_ST> h = new_hend3(0, t);
        const std::vector<int> kept = h->Stepwise(selections[t].selected_X, level, level);
        for (int i = m - 1; i >= 0; --i) {
            if (std::find(kept.begin(), kept.end(), i) != kept.end()) continue;
            selections[t].selected.erase(selections[t].selected.begin() + i);
            selections[t].selected_X.erase(selections[t].selected_X.begin() + i);
        }
    }
}

bool mk_slct::get_cofactors(int g, int t, Mat& out) const {
    out.clear();
    if (selections[t].selected.empty()) return false;
    const int c = pop.get_chr_of(g);
    const int L = pop.get_pos_in_chr(g);
    const int R = pop.get_pos_in_chr(g + 1);
    const double window = opts.test_window;
    for (std::size_t i = 0; i < selections[t].selected.size(); ++i) {
        const int s = selections[t].selected[i];
        bool use = true;
        if (pop.get_chr_of(s) == c) {
            const int Ls = pop.get_pos_in_chr(s);
            const int Rs = pop.get_pos_in_chr(s + 1);
            const double spans[4] = {pop.get_span(c, Ls, L), pop.get_span(c, Rs, L), pop.get_span(c, Ls, R),
                                     pop.get_span(c, Rs, R)};
            for (double d : spans)
                if (std::fabs(d) < zero_tolerance || d < window) use = false;
        }
        if (use) out.insert(out.end(), selections[t].selected_X[i].begin(), selections[t].selected_X[i].end());
    }
    return true;
}

void mk_slct::output(int t, std::ostream& os, int precision) const {
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::left, std::ios::adjustfield);
    os.precision(precision);
    os << "_selected_interval ";
    for (int g : selections[t].selected) os << g << ' ';
    os << '\n';
    os << "_plot_interval\n";
    os << "_critical_value " << selections[t].critical.F << '\n';
    os << "_interval ";
    for (int g : intervals) os << g << ' ';
    os << ";\n";
    for (double F : selections[t].F) os << F << ' ';
    os << ";\n\n";
}
