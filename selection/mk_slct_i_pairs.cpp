// Choice of the interaction pairs: local maxima of the pair-F surface, their
// stepwise thinning, the scan regions around them and the interaction
// cofactors of a tested pair.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "input/data.h"
#include "models/hend3_st.h"
#include "numeric/f_dist.h"
#include "selection/mk_slct_i.h"
#include "selection/threshold_func.h"

namespace {

// Map position (cM from the chromosome start) of global marker g.
double marker_position(const data& pop, int g) { return pop.get_pos(pop.get_chr_of(g), pop.get_pos_in_chr(g)); }

// Distances between the flanking markers of interval s and those of interval
// g, both on chromosome chr: `shares` when one of the four is zero, `near`
// when one is below the window w.
void closeness(const data& pop, int chr, int s, int g, double w, bool& shares, bool& near) {
    const int Ls = pop.get_pos_in_chr(s), Rs = pop.get_pos_in_chr(s + 1);
    const int L = pop.get_pos_in_chr(g), R = pop.get_pos_in_chr(g + 1);
    const double spans[4] = {pop.get_span(chr, Ls, L), pop.get_span(chr, Rs, L), pop.get_span(chr, Ls, R),
                             pop.get_span(chr, Rs, R)};
    shares = near = false;
    for (double d : spans) {
        if (std::fabs(d) < zero_tolerance) shares = true;
        if (d < w) near = true;
    }
}

// Candidate-index rectangle rows [a, b] x columns [c, d] of the pair-F matrix.
struct rectangle {
    int a, b, c, d;
};

}  // namespace

int mk_slct_I::candidate_index(int g) const {
    return static_cast<int>(std::lower_bound(intervals.begin(), intervals.end(), g) - intervals.begin());
}

void mk_slct_I::neighbourhood(int j, int& lo, int& hi) const {
    // Two steps at most each way; a step is not taken from the first (last)
    // interval of a chromosome.
    lo = j;
    if (!pop.is_first_marker(intervals[j])) {
        lo = j - 1;
        if (!pop.is_first_marker(intervals[lo])) lo = lo - 1;
    }
    hi = j;
    if (!pop.is_last_marker(intervals[j] + 1)) {
        hi = j + 1;
        if (!pop.is_last_marker(intervals[hi] + 1)) hi = hi + 1;
    }
}

void mk_slct_I::pick_pairs() {
    const int N = interval_num;
    for (int t = 0; t < static_cast<int>(pair_selections.size()); ++t) {
        pair_selection& s = pair_selections[t];
        s.selected = {};
        const pair_f_table& F = s.F;
        for (int j = 0; j + 1 < N; ++j) {
            int row_lo, row_hi;
            neighbourhood(j, row_lo, row_hi);
            for (int k = j + 1; k < N; ++k) {
                const double f = F(j, k);
                // Below the critical F (a critical value that is not a number
                // lets nothing pass).
                if (!(f >= s.critical.F) || !(f > 0)) continue;
                int col_lo, col_hi;
                neighbourhood(k, col_lo, col_hi);
                // A local maximum: no other cell of the neighbourhood is
                // strictly larger (cells below the diagonal hold 0).
                bool is_max = true;
                for (int r = row_lo; r <= row_hi && is_max; ++r)
                    for (int c = col_lo; c <= col_hi; ++c)
                        if ((r != j || c != k) && F(r, c) > f) {
                            is_max = false;
                            break;
                        }
                if (!is_max) continue;
                if (std::abs(intervals[j] - intervals[k]) < 2) continue;  // adjacent intervals
                s.selected[0].push_back(intervals[j]);
                s.selected[1].push_back(intervals[k]);
            }
        }
        const std::size_t m = s.selected[0].size();
        s.selected_X.assign(m, Mat());
        for (std::size_t i = 0; i < m; ++i) interaction_X(t, s.selected[0][i], s.selected[1][i], s.selected_X[i]);
        s.picked = true;
    }
}

void mk_slct_I::refine_pairs() {
    for (int t = 0; t < trait_num; ++t) {
        interval_selection& chosen = selections[t];
        chosen.selected_X.assign(chosen.selected.size(), Mat());
        for (std::size_t i = 0; i < chosen.selected.size(); ++i)
            interval_X(t, chosen.selected[i], chosen.selected_X[i]);
        if (t >= static_cast<int>(pair_selections.size())) continue;

        pair_selection& s = pair_selections[t];
        std::vector<int>& first = s.selected[0];
        std::vector<int>& second = s.selected[1];
        const int m = static_cast<int>(first.size());
        if (m <= 1) continue;  // a single candidate stays without a test
        const double level = ThresholdFunc::sidak_level(opts.SL_marker, m);
        std::unique_ptr<Hend3_ST> h = new_hend3(0, t);
        for (const Mat& X : chosen.selected_X) h->PushBackX(X);
        const std::vector<int> kept = h->Stepwise(s.selected_X, level, level);
        for (int i = m - 1; i >= 0; --i) {
            if (std::find(kept.begin(), kept.end(), i) != kept.end()) continue;
            first.erase(first.begin() + i);
            second.erase(second.begin() + i);
            s.selected_X.erase(s.selected_X.begin() + i);
        }
    }
}

void mk_slct_I::get_scan_pairs(std::vector<std::array<std::vector<int>, 2>>& out) const {
    out.assign(trait_num, std::array<std::vector<int>, 2>());
    for (int t = 0; t < trait_num; ++t) {
        const pair_selection& s = get_pair_selection(t);
        const pair_f_table& F = s.F;
        const double df1 = s.df1, df2 = s.df2;
        const auto p = [df1, df2](double f) { return StatFunc::FProb(df1, df2, f); };
        std::vector<std::pair<int, int>> pairs;
        for (std::size_t i = 0; i < s.selected[0].size(); ++i) {
            const int A = s.selected[0][i], C = s.selected[1][i];
            const int k = candidate_index(A), l = candidate_index(C);
            const double limit = 10 * p(F(k, l));  // ten times p0
            const double VA = marker_position(pop, A), VC = marker_position(pop, C);
            // A new line keeps its direction growing while one of its cells
            // has p below ten times p0, or while its marker is within 10 cM of
            // the chosen pair's marker in that dimension.
            const auto keeps_row = [&](int r, int c0, int c1) {
                if (std::fabs(marker_position(pop, intervals[r]) - VA) < 10) return true;
                for (int e = c0; e <= c1; ++e)
                    if (p(F(r, e)) < limit) return true;
                return false;
            };
            const auto keeps_column = [&](int e, int r0, int r1) {
                if (std::fabs(marker_position(pop, intervals[e]) - VC) < 10) return true;
                for (int r = r0; r <= r1; ++r)
                    if (p(F(r, e)) < limit) return true;
                return false;
            };
            rectangle q{k, k, l, l};
            bool row_down = true, row_up = true, col_down = true, col_up = true;
            while (row_down || row_up || col_down || col_up) {
                if (pop.is_first_marker(intervals[q.a]))
                    row_down = false;
                else if (row_down)
                    row_down = keeps_row(--q.a, q.c, q.d);
                if (pop.is_last_marker(intervals[q.b] + 1))
                    row_up = false;
                else if (row_up)
                    row_up = keeps_row(++q.b, q.c, q.d);
                if (pop.is_first_marker(intervals[q.c]))
                    col_down = false;
                else if (col_down)
                    col_down = keeps_column(--q.c, q.a, q.b);
                if (pop.is_last_marker(intervals[q.d] + 1))
                    col_up = false;
                else if (col_up)
                    col_up = keeps_column(++q.d, q.a, q.b);
            }
            for (int r = q.a; r <= q.b; ++r)
                for (int e = q.c; e <= q.d; ++e)
                    if (intervals[r] < intervals[e]) pairs.emplace_back(intervals[r], intervals[e]);
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        for (const auto& [g1, g2] : pairs) {
            out[t][0].push_back(g1);
            out[t][1].push_back(g2);
        }
    }
}

bool mk_slct_I::get_pair_cofactors(int t, int g1, int g2, Mat& out) const {
    out.clear();
    const pair_selection& s = get_pair_selection(t);
    if (s.selected[0].empty()) return false;
    const int chr1 = pop.get_chr_of(g1), chr2 = pop.get_chr_of(g2);
    const double w = opts.test_window;
    for (std::size_t i = 0; i < s.selected[0].size(); ++i) {
        const int A = s.selected[0][i], C = s.selected[1][i];
        bool use = true;
        // Only A against g1 and C against g2, never the swapped pairing.
        if (pop.get_chr_of(A) == chr1 && pop.get_chr_of(C) == chr2) {
            bool shares1, near1, shares2, near2;
            closeness(pop, chr1, A, g1, w, shares1, near1);
            closeness(pop, chr2, C, g2, w, shares2, near2);
            if ((shares1 && shares2) || (near1 && near2)) use = false;
        }
        if (use) out.insert(out.end(), s.selected_X[i].begin(), s.selected_X[i].end());
    }
    return true;
}
