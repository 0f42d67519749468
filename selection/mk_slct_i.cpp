// Interaction columns, the pair scan, its critical value and the result block
// of the interaction selection.
#include "selection/mk_slct_i.h"

#include <memory>
#include <ostream>
#include <vector>

#include "models/hend3_st.h"
#include "numeric/mat_func.h"
#include "numeric/parallel.h"
#include "numeric/progress.h"
#include "selection/threshold_func.h"

namespace {

// Scratch of one pair-scan worker: grown by the first tests, then reused, so
// the scan allocates nothing per pair.
struct pair_scan_buffers {
    Mat X;               // interaction columns of the pair under test
    Vec F;               // observed and permuted F values of one test
    Hend3_workspace ws;  // the tester's scratch
    Hend3_result last;   // everything the latest test reported
};

}  // namespace

mk_slct_I::mk_slct_I(const data& population) : mk_slct(population) {}

mk_slct_I::~mk_slct_I() = default;

void mk_slct_I::marker_pair_factors(int t, int a, int b, marker_factors& factors) const
{
    const Mat& A = coeff_a[t][a];
    const Mat& B = coeff_a[t][b];
    // Column 0 of a coefficient table is maternal (Am), column 1 offspring (Ae).
    factors = {{{&B[0], &A[0]},    // AmAm
                {&B[1], &A[1]},    // AeAe
                {&B[1], &A[0]},    // AmAe: maternal at the first interval, offspring at the second
                {&B[0], &A[1]}}};  // AeAm: offspring at the first, maternal at the second
}

void mk_slct_I::interaction_factors(int t, int g1, int g2, pair_factors& factors) const
{
    // Left markers (L1 = g1 - 1 with L2 = g2 - 1), then right markers (R1 = g1
    // with R2 = g2), kind by kind.
    marker_factors left, right;
    marker_pair_factors(t, g1 - 1, g2 - 1, left);
    marker_pair_factors(t, g1, g2, right);
    for (std::size_t k = 0; k < 4; ++k) {
        factors[2 * k] = left[k];
        factors[2 * k + 1] = right[k];
    }
}

int mk_slct_I::pair_levels(int t) const { return static_cast<int>(crossing(t).width()); }

void mk_slct_I::marker_pair_columns(int t, int a, int b, double* const* out) const
{
    marker_factors factors;
    marker_pair_factors(t, a, b, factors);
    crossing(t).apply_products(factors.data(), factors.size(), out);
}

void mk_slct_I::interaction_X(int t, int g1, int g2, Mat& out) const
{
    pair_factors factors;
    interaction_factors(t, g1, g2, factors);
    crossing(t).apply_products(factors.data(), factors.size(), out);
}

long mk_slct_I::pair_index(int j, int k) const
{
    // Rows 0 .. j - 1 hold (N - 1) + (N - 2) + ... + (N - j) pairs.
    const long N = interval_num;
    return static_cast<long>(j) * (2 * N - j - 1) / 2 + (k - j - 1);
}

void mk_slct_I::select_interaction()
{
    test_pairs();
    set_pair_threshold();
    pick_pairs();
    refine_pairs();
}

namespace {

// Tests the pairs (j, k), k = j + 1 .. N - 1, of one row of trait t against
// the fitted base of `h`. Writes row j of F; without permutation the p-values
// go to p_out[k - j - 1]; with permutation max_F[r] (P entries, the row's
// own) becomes the larger of itself and the permuted F of permutation r.
// Rows are independent of one another.
void scan_row(const mk_slct_I& s, const Hend3_ST& h, int P, int t, int j, Vec& F_row, double* p_out,
              double* max_F, pair_scan_buffers& b)
{
    const std::vector<int>& intervals = s.get_intervals();
    const int N = s.get_interval_num();
    for (int k = j + 1; k < N; ++k) {
        s.interaction_X(t, intervals[j], intervals[k], b.X);
        if (P > 0) {
            h.FValues(b.X, b.F, b.ws, &b.last);
            F_row[k] = b.F[0];
            const double* permuted = b.F.data() + 1;
            for (int r = 0; r < P; ++r)
                if (permuted[r] > max_F[r]) max_F[r] = permuted[r];
        } else {
            double f = 0;
            p_out[k - j - 1] = h.FTest(b.X, f, b.ws, &b.last);
            F_row[k] = f;
        }
    }
}

}  // namespace

void mk_slct_I::test_pairs()
{
    const int P = permutation_times;
    const int N = interval_num;
    pair_F.assign(trait_num, Mat());
    pair_perm_max_F.assign(trait_num, Vec());
    pair_p.assign(trait_num, Vec());
    pair_df1.assign(trait_num, 0.0);
    pair_df2.assign(trait_num, 0.0);

    // The rows run in parallel, each worker with its own buffers; a row
    // writes only its own cells, p-values, permutation maxima and degrees of
    // freedom, and the rows' maxima are combined afterwards in row order.
    const int workers = ParallelFunc::thread_count();
    std::vector<pair_scan_buffers> buffers(static_cast<std::size_t>(workers));
    const int rows = N > 1 ? N - 1 : 0;
    std::vector<Hend3_result> row_last(static_cast<std::size_t>(rows));
    Vec row_max;
    for (int t = 0; t < trait_num; ++t) {
        // Background of every pair: mean, replications, environments and all
        // chosen intervals of the trait, fitted once.
        std::unique_ptr<Hend3_ST> h = new_hend3(P, t);
        for (const Mat& X : selected_X[t]) h->PushBackX(X);
        h->FitBase();

        pair_F[t].assign(N, Vec(N, 0.0));
        if (P > 0)
            pair_perm_max_F[t].assign(P, 0.0);
        else if (N > 1)
            pair_p[t].assign(static_cast<std::size_t>(pair_index(N - 2, N - 1) + 1), 0.0);

        // With permutations, the marker-pair products are shared between
        // the interval pairs that use them (when there are pair columns: the
        // pair-by-pair route reports the fault of a variant without them).
        const Hend3_MT* multi = P > 0 && pair_levels(t) > 0 ? dynamic_cast<const Hend3_MT*>(h.get()) : nullptr;
        if (multi != nullptr) {
            Hend3_result last;
            scan_pairs_shared(t, *multi, pair_perm_max_F[t], last);
            pair_df1[t] = last.df1;
            pair_df2[t] = last.df2;
            continue;
        }

        row_max.assign(P > 0 ? static_cast<std::size_t>(rows) * P : 0, 0.0);
        const Hend3_ST& tester = *h;
        ParallelFunc::parallel_for(rows, workers, [&](int j, int w) {
            pair_scan_buffers& b = buffers[static_cast<std::size_t>(w)];
            double* p_row = P > 0 ? nullptr : pair_p[t].data() + pair_index(j, j + 1);
            double* max_row = P > 0 ? row_max.data() + static_cast<std::size_t>(j) * P : nullptr;
            scan_row(*this, tester, P, t, j, pair_F[t][j], p_row, max_row, b);
            row_last[static_cast<std::size_t>(j)] = b.last;
            if (progress) progress->advance(N - 1 - j);
        });
        if (P > 0) {
            Vec& max_F = pair_perm_max_F[t];
            for (int j = 0; j < rows; ++j) {
                const double* F = row_max.data() + static_cast<std::size_t>(j) * P;
                for (int r = 0; r < P; ++r)
                    if (F[r] > max_F[r]) max_F[r] = F[r];
            }
        }
        // The degrees of freedom of the last pair tested, (N - 2, N - 1).
        if (N > 1) {
            pair_df1[t] = row_last.back().df1;
            pair_df2[t] = row_last.back().df2;
        }
    }
}

void mk_slct_I::set_pair_threshold()
{
    const double alpha = opts.SL_marker;
    pair_p_threshold.assign(trait_num, 0.0);
    pair_F_threshold.assign(trait_num, 0.0);
    for (int t = 0; t < trait_num; ++t) {
        const ThresholdFunc::critical_value c = ThresholdFunc::critical_value_of(
            permutation_times, pair_perm_max_F, pair_p, t, pair_df1[t], pair_df2[t], alpha);
        pair_F_threshold[t] = c.F;
        pair_p_threshold[t] = c.p;
    }
}

void mk_slct_I::output(int t, std::ostream& os, int precision) const
{
    mk_slct::output(t, os, precision);
    // Without the two-dimensional scan the pair selection never runs, and
    // there is nothing to report.
    const auto ran = [t](const auto& per_trait) { return t < static_cast<int>(per_trait.size()); };
    if (!opts.scan_2d || !ran(pair_F) || !ran(pair_F_threshold) || !ran(selected_pairs)) return;
    os << "_plot_interval_interaction\n";
    os << "_critical_value_2D: " << pair_F_threshold[t] << '\n';
    os << "interval_i: ";
    for (int g : selected_pairs[t][0]) os << g << '\t';
    os << ";\n";
    os << "interval_j: ";
    for (int g : selected_pairs[t][1]) os << g << '\t';
    os << ";\n";
    for (const Vec& row : pair_F[t]) {
        for (double F : row) os << F << '\t';
        os << ";\n";
    }
    os << '\n';
}
