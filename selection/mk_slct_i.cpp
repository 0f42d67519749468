// Interaction columns, the pair scan, its critical value and the result block
// of the interaction selection.
#include "selection/mk_slct_i.h"

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "models/candidate_scan.h"
#include "models/hend3_st.h"
#include "numeric/mat_func.h"
#include "numeric/progress.h"
#include "selection/threshold_func.h"

mk_slct_I::mk_slct_I(const data& population, columns kind) : mk_slct(population, kind) {}

mk_slct_I::~mk_slct_I() = default;

namespace {
// The four kinds of a marker pair (a, b) in order AmAm, AeAe, AmAe, AeAm:
// kind k is column kind_factor[k][0] of b's table times column
// kind_factor[k][1] of a's (column 0 maternal Am, 1 offspring Ae). AmAe is
// maternal at the first interval and offspring at the second; AeAm the
// reverse.
constexpr int kind_factor[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
}  // namespace

void mk_slct_I::marker_pair_factors(int t, int a, int b, Mat& columns, marker_factors& factors) const {
    // columns: a's maternal and offspring columns, then b's.
    columns.resize(4);
    marker_columns(t, a, true, columns[0], columns[1]);
    marker_columns(t, b, true, columns[2], columns[3]);
    marker_pair_factors(columns.data(), columns.data() + 2, factors);
}

void mk_slct_I::marker_pair_factors(const Vec* a, const Vec* b, marker_factors& factors) {
    for (std::size_t k = 0; k < 4; ++k) factors[k] = {&b[kind_factor[k][0]], &a[kind_factor[k][1]]};
}

void mk_slct_I::interaction_factors(int t, int g1, int g2, Mat& columns, pair_factors& factors) const {
    // Left markers (L1 = g1 - 1 with L2 = g2 - 1), then right markers (R1 = g1
    // with R2 = g2), kind by kind; columns: Am, Ae of L1, of L2, of R1, of R2.
    columns.resize(8);
    marker_columns(t, g1 - 1, true, columns[0], columns[1]);
    marker_columns(t, g2 - 1, true, columns[2], columns[3]);
    marker_columns(t, g1, true, columns[4], columns[5]);
    marker_columns(t, g2, true, columns[6], columns[7]);
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t s = 0; s < 2; ++s)
            factors[2 * k + s] = {&columns[4 * s + 2 + kind_factor[k][0]], &columns[4 * s + kind_factor[k][1]]};
    }
}

int mk_slct_I::pair_levels(int t) const { return static_cast<int>(crossing(t).width()); }

void mk_slct_I::marker_pair_columns(int t, int a, int b, double* const* out, Mat& factor_columns) const {
    marker_factors factors;
    marker_pair_factors(t, a, b, factor_columns, factors);
    crossing(t).apply_products(factors.data(), factors.size(), out);
}

void mk_slct_I::marker_pair_columns(const column_crossing& cross, const Vec* a, const Vec* b, double* const* out) {
    marker_factors factors;
    marker_pair_factors(a, b, factors);
    cross.apply_products(factors.data(), factors.size(), out);
}

void mk_slct_I::interaction_X(int t, int g1, int g2, Mat& out) const {
    const column_crossing cross = crossing(t);
    if (!cross.is_identity()) {
        Mat columns;
        pair_factors factors;
        interaction_factors(t, g1, g2, columns, factors);
        cross.apply_products(factors.data(), factors.size(), out);
        return;
    }
    // Plain columns are made in place: the eight factor columns (as
    // interaction_factors lays them out) go into `out` first, and each row's
    // eight products then replace them, so `out` keeps its storage.
    pair_factors factors;
    interaction_factors(t, g1, g2, out, factors);
    std::size_t from[8][2];
    for (std::size_t c = 0; c < 8; ++c)
        for (std::size_t f = 0; f < 2; ++f) from[c][f] = static_cast<std::size_t>(factors[c][f] - out.data());
    const std::size_t n = out[0].size();
    double v[8];
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t c = 0; c < 8; ++c) v[c] = out[c][j];
        for (std::size_t c = 0; c < 8; ++c) out[c][j] = v[from[c][0]] * v[from[c][1]];
    }
}

long mk_slct_I::pair_index(int j, int k) const { return static_cast<long>(pair_f_table::index_of(interval_num, j, k)); }

void mk_slct_I::select_interaction() {
    test_pairs();
    set_pair_threshold();
    pick_pairs();
    refine_pairs();
}

const pair_selection& mk_slct_I::get_pair_selection(int t) const {
    static const pair_selection none;
    return t >= 0 && t < static_cast<int>(pair_selections.size()) ? pair_selections[t] : none;
}

void mk_slct_I::set_pair_selection(int t, pair_selection s) {
    if (static_cast<int>(pair_selections.size()) != trait_num) pair_selections.assign(trait_num, pair_selection());
    pair_selections.at(t) = std::move(s);
}

void mk_slct_I::test_pairs() {
    const int P = opts.thresholds.permutations();
    const int N = interval_num;
    pair_selections.assign(trait_num, pair_selection());

    // A row j of the pair-F matrix, the pairs (j, k) for k = j + 1 .. N - 1, is
    // a candidate of its own: its cells of F and of p are its own.
    struct row_worker : scan_worker {
        Mat X;  // interaction columns of the pair under test
    };
    candidate_scan<row_worker, scan_slot> scan;
    const int rows = N > 1 ? N - 1 : 0;
    for (int t = 0; t < trait_num; ++t) {
        pair_selection& s = pair_selections[t];
        // Background of every pair: mean, replications, environments and all
        // chosen intervals of the trait, fitted once.
        std::unique_ptr<Hend3_ST> h = new_hend3(P, t);
        for (const Mat& X : selections[t].selected_X) h->PushBackX(X);
        h->FitBase();

        s.F.assign(N);
        if (P <= 0 && N > 1) s.p.assign(static_cast<std::size_t>(pair_index(N - 2, N - 1) + 1), 0.0);

        // With permutations, the marker-pair products are shared between
        // the interval pairs that use them (when there are pair columns: the
        // pair-by-pair route reports the fault of a variant without them).
        const Hend3_MT* multi = P > 0 && pair_levels(t) > 0 ? dynamic_cast<const Hend3_MT*>(h.get()) : nullptr;
        scan_family family;
        if (multi != nullptr) {
            family = scan_pairs_shared(t, *multi, s.F);
        } else {
            const Hend3_ST& tester = *h;
            family = scan.run(
                rows, P,
                [&](int j, row_worker& w, scan_slot& slot) {
                    double* F_row = s.F.row(j);
                    double* p_row = P > 0 ? nullptr : s.p.data() + pair_index(j, j + 1);
                    for (int k = j + 1; k < N; ++k) {
                        interaction_X(t, intervals[j], intervals[k], w.X);
                        F_row[k - j - 1] = test_columns(tester, w.X, w, slot, P > 0 ? nullptr : p_row + (k - j - 1));
                    }
                    if (progress) progress->advance(N - 1 - j);
                },
                [](int, const scan_slot&) {});
        }
        if (P > 0) s.perm_max = family.perm_max;
        // The degrees of freedom of the last pair tested, (N - 2, N - 1).
        s.df1 = family.df1;
        s.df2 = family.df2;
        s.tested = true;
    }
}

void mk_slct_I::set_pair_threshold() {
    const double alpha = opts.SL_marker;
    for (pair_selection& s : pair_selections) {
        s.critical = ThresholdFunc::critical_value_of(opts.thresholds.method, s.perm_max, s.p, s.df1, s.df2, alpha);
        s.thresholded = true;
    }
}

void mk_slct_I::output(int t, std::ostream& os, int precision) const {
    mk_slct::output(t, os, precision);
    // Without the two-dimensional scan the pair selection never runs, and
    // there is nothing to report.
    const pair_selection& s = get_pair_selection(t);
    if (!opts.scan_2d || !s.tested || !s.thresholded || !s.picked) return;
    os << "_plot_interval_interaction\n";
    os << "_critical_value_2D: " << s.critical.F << '\n';
    os << "interval_i: ";
    for (int g : s.selected[0]) os << g << '\t';
    os << ";\n";
    os << "interval_j: ";
    for (int g : s.selected[1]) os << g << '\t';
    os << ";\n";
    for (int j = 0; j < s.F.size(); ++j) {
        for (int k = 0; k < s.F.size(); ++k) os << s.F(j, k) << '\t';
        os << ";\n";
    }
    os << '\n';
}
