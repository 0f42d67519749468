// The partial two-dimensional genome scan: grid, groups of scan pairs, the
// scan of one interval pair, the critical value, the peaks of the grid and
// their support intervals.
#include <algorithm>
#include <vector>

#include "input/data.h"
#include "mapping/mcim_i.h"
#include "mapping/peak_rules.h"
#include "mapping/scan_func.h"
#include "models/hend3_permu.h"
#include "models/hend3_st.h"
#include "models/permutation_table.h"
#include "numeric/f_dist.h"
#include "numeric/progress.h"
#include "selection/threshold_func.h"

namespace {

// Positions 0, w, 2w, ... (each the previous plus w) below the length of
// interval g; none for an interval of length 0.
void interval_positions(const data& pop, int g, double w, Vec& out) {
    out.clear();
    const int c = pop.get_chr_of(g);
    const double L = pop.get_dist(c, pop.get_pos_in_chr(g) + 1);
    if (!(L > 0)) return;
    double x = 0;
    do {
        out.push_back(x);
        x += w;
    } while (x < L);
}

// Grid lines of the distinct intervals of `list`, ascending.
void grid_lines(const data& pop, double w, std::vector<int> list, std::vector<int>& interval, Vec& pos) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    interval.clear();
    pos.clear();
    Vec x;
    for (int g : list) {
        interval_positions(pop, g, w, x);
        interval.insert(interval.end(), x.size(), g);
        pos.insert(pos.end(), x.begin(), x.end());
    }
}

int first_line(const std::vector<int>& interval, int g) {
    return static_cast<int>(std::find(interval.begin(), interval.end(), g) - interval.begin());
}

}  // namespace

std::vector<std::array<int, 2>> MCIM_I::pairs_to_scan(const std::array<std::vector<int>, 2>& pairs) {
    std::vector<std::array<int, 2>> out;
    const std::vector<int>& first = pairs[0];
    const std::vector<int>& second = pairs[1];
    const std::size_t n = first.size();
    std::size_t s = 0;
    while (s < n) {
        // A group takes the following pairs while each first interval exceeds
        // the one before it by at most 1.
        std::size_t e = s + 1;
        while (e < n && first[e] - first[e - 1] <= 1) ++e;
        std::vector<int> Q(first.begin() + s, first.begin() + e);
        std::vector<int> R(second.begin() + s, second.begin() + e);
        for (std::vector<int>* v : {&Q, &R}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        for (int g1 : Q)
            for (int g2 : R)
                if (g2 - g1 > 1) out.push_back({g1, g2});
        s = e;
    }
    return out;
}

bool MCIM_I::pair_has_cells(int g1, int g2) const {
    Vec x;
    interval_positions(pop, g1, opts.walk_speed, x);
    if (x.empty()) return false;
    interval_positions(pop, g2, opts.walk_speed, x);
    return !x.empty();
}

void MCIM_I::scan_pair_cells(int t, int g1, int g2, pair_scan& out, pair_scan_work& work,
                             const permutation_table* table) const {
    const int P = opts.thresholds.permutations();
    Vec row_pos, col_pos;
    interval_positions(pop, g1, opts.walk_speed, row_pos);
    interval_positions(pop, g2, opts.walk_speed, col_pos);
    out.rows = static_cast<int>(row_pos.size());
    out.cols = static_cast<int>(col_pos.size());
    out.F.assign(static_cast<std::size_t>(out.rows) * out.cols, 0.0);
    out.p.clear();
    static_cast<scan_slot&>(out) = scan_slot();
    if (out.rows == 0 || out.cols == 0) return;

    // The tester refers to the QTL columns and to out.cofactors, which stay
    // unchanged while it lives.
    std::unique_ptr<Hend3_ST> h = new_hend3(P, t, table);
    for (const locus& q : results[t].qtl) h->PushBackX(q.cols);
    if (out.has_cofactors && !out.cofactors.empty()) h->PushBackX(out.cofactors);
    // The permuted responses fill the worker's room, kept from pair to pair,
    // and it is taken back when the pair is done.
    const lent_storage lent(dynamic_cast<Hend3_Permu*>(h.get()), work.responses);
    h->FitBase();

    // The additive tables of the column locus are computed once per pair,
    // those of the row locus once per row; a cell only forms its product
    // columns.
    work.col_a.resize(out.cols);
    for (int k = 0; k < out.cols; ++k) qtl_X_a(t, g2, col_pos[k], work.col_a[k]);

    for (int i = 0; i < out.rows; ++i) {
        qtl_X_a(t, g1, row_pos[i], work.row_a);
        for (int k = 0; k < out.cols; ++k) {
            epi_X(t, work.row_a, work.col_a[k], work.x);
            double p = 0;
            out.F[static_cast<std::size_t>(i) * out.cols + k] = test_columns(*h, work.x, work, out, &p);
            if (P <= 0) out.p.push_back(p);
        }
    }
}

void MCIM_I::scan_2d() {
    const int P = opts.thresholds.permutations();
    candidate_scan<pair_scan_work, pair_scan> scan;
    const int workers = scan.threads();
    for (int t = 0; t < trait_num; ++t) {
        if (!has_grid(t)) continue;
        epistasis_result& e = epistasis_of(t);
        std::array<std::vector<int>, 2>& lines = e.grid.interval;
        for (int s = 0; s < 2; ++s) grid_lines(pop, opts.walk_speed, e.scan_pairs[s], lines[s], e.grid.pos[s]);
        const int rows = static_cast<int>(lines[0].size());
        const int cols = static_cast<int>(lines[1].size());
        e.grid.F.assign(rows, Vec(cols, 0.0));
        e.grid.p.clear();
        if (P > 0) e.grid.perm_max.assign(P, 0.0);

        // Every pair is a candidate of its own, with its own tester (its
        // cofactors depend on it), scanned into its own slot; the cells are
        // gathered in test order. The permutation testers share the trait's
        // shuffle positions. The selector is asked for the pair cofactors
        // one pair after the other in test order, a chunk of pairs ahead of
        // their scans, so it is never called from two threads at once; a
        // failure there counts as the failure of its pair.
        const std::vector<std::array<int, 2>> pairs = pairs_to_scan(e.scan_pairs);
        const int n_pairs = static_cast<int>(pairs.size());
        const std::unique_ptr<permutation_table> table = new_permutation_table(P, t);
        // With fewer pairs than threads the responses of each test are split
        // over the threads left over.
        const int blocks = n_pairs > 0 && n_pairs < workers ? workers / n_pairs : 1;
        for (pair_scan_work& work : scan.workers()) work.blocks = blocks;
        const scan_family family = scan.run_prepared(
            n_pairs, P, 4 * workers,
            [&](int s, pair_scan& slot) {
                const std::array<int, 2>& pair = pairs[static_cast<std::size_t>(s)];
                slot.has_cofactors = pair_has_cells(pair[0], pair[1]) &&
                                     pair_ops.get_pair_cofactors(t, pair[0], pair[1], slot.cofactors);
            },
            [&](int s, pair_scan_work& work, pair_scan& slot) {
                const std::array<int, 2>& pair = pairs[static_cast<std::size_t>(s)];
                scan_pair_cells(t, pair[0], pair[1], slot, work, table.get());
                if (progress) progress->advance();
            },
            [&](int s, const pair_scan& r) {
                if (!r.tested) return;
                const std::array<int, 2>& pair = pairs[static_cast<std::size_t>(s)];
                const int r0 = first_line(lines[0], pair[0]);
                const int c0 = first_line(lines[1], pair[1]);
                for (int i = 0; i < r.rows; ++i)
                    std::copy_n(r.F.begin() + static_cast<std::ptrdiff_t>(i) * r.cols, r.cols,
                                e.grid.F[r0 + i].begin() + c0);
                if (P <= 0) e.grid.p.insert(e.grid.p.end(), r.p.begin(), r.p.end());
            });
        if (P > 0) e.grid.perm_max = family.perm_max;
        // A pair without cells tested nothing; the last tested pair's degrees
        // of freedom stand.
        if (family.tested) {
            e.grid.df1 = family.df1;
            e.grid.df2 = family.df2;
        }
    }
}

void MCIM_I::set_scan_threshold_2d() {
    const double alpha = opts.SL_QTL;
    for (int t = 0; t < trait_num; ++t) {
        if (!has_grid(t)) continue;
        epistasis_result& e = epistasis_of(t);
        e.critical_2d = ThresholdFunc::critical_value_of(opts.thresholds.method, e.grid.perm_max, e.grid.p, e.grid.df1,
                                                         e.grid.df2, alpha);
    }
}

void MCIM_I::find_peaks_2d(bool significant) {
    for (int t = 0; t < trait_num; ++t) {
        epistasis_result& e = epistasis_of(t);
        std::vector<epistatic_pair>& out = significant ? e.pairs : e.all_peaks;
        out.clear();
        if (!has_grid(t)) continue;
        const Mat& F = e.grid.F;
        const std::vector<int>& row_g = e.grid.interval[0];
        const std::vector<int>& col_g = e.grid.interval[1];
        const int rows = static_cast<int>(row_g.size());
        const int cols = static_cast<int>(col_g.size());
        const int W = ScanFunc::window_steps(opts.filter_window, opts.walk_speed, rows > cols ? rows : cols);
        for (int i = 0; i < rows; ++i) {
            // Windows of at most W lines on each side, over contiguous lines
            // only (the peak window of a profile, along each dimension).
            const PeakRules::span rw = PeakRules::peak_window(row_g, i, W);
            for (int j = 0; j < cols; ++j) {
                const double f = F[i][j];
                // A cell that was not tested (F 0) or a threshold that is not
                // a number never makes a significant peak.
                if (significant && !(f >= e.critical_2d.F && f > 0)) continue;
                const PeakRules::span cw = PeakRules::peak_window(col_g, j, W);
                bool peak = true;
                for (int r = rw.first; r <= rw.last && peak; ++r)
                    for (int c = cw.first; c <= cw.last; ++c)
                        if ((r != i || c != j) && (F[r][c] > f || f < 1.0)) {
                            peak = false;
                            break;
                        }
                if (!peak) continue;
                epistatic_pair found;
                found.loci[0].interval = row_g[i];
                found.loci[0].pos = e.grid.pos[0][i];
                found.loci[0].scan_index = i;
                found.loci[1].interval = col_g[j];
                found.loci[1].pos = e.grid.pos[1][j];
                found.loci[1].scan_index = j;
                out.push_back(std::move(found));
            }
        }
    }
}

void MCIM_I::support_interval_2d() {
    for (int t = 0; t < trait_num; ++t) {
        if (!has_grid(t)) continue;
        epistasis_result& e = epistasis_of(t);
        const Mat& F = e.grid.F;
        auto p = [&](double f) { return StatFunc::FProb(e.grid.df1, e.grid.df2, f); };
        auto map_position = [&](int s, int line) {
            const int g = e.grid.interval[s][line];
            const int c = pop.get_chr_of(g);
            return pop.get_pos(c, pop.get_pos_in_chr(g)) + e.grid.pos[s][line];
        };
        // From `start` along dimension s out to the first line whose p-value
        // exceeds ten times p0 (that line included) or to the last contiguous
        // line; cell(l) is the F of line l.
        auto bound = [&](int s, int start, int step, double p0, auto cell) {
            const int l =
                PeakRules::reach(e.grid.interval[s], start, step, [&](int line) { return p(cell(line)) > 10 * p0; });
            return map_position(s, l);
        };
        for (epistatic_pair& pair : e.pairs) {
            locus& row = pair.loci[0];
            locus& col = pair.loci[1];
            const int i = row.scan_index;
            const int j = col.scan_index;
            const double p0 = p(F[i][j]);
            auto down_column = [&](int r) { return F[r][j]; };
            auto along_row = [&](int c) { return F[i][c]; };
            row.lower = bound(0, i, -1, p0, down_column);
            row.upper = bound(0, i, +1, p0, down_column);
            col.lower = bound(1, j, -1, p0, along_row);
            col.upper = bound(1, j, +1, p0, along_row);
        }
    }
}
