// Columns of a putative QTL and the one-dimensional genome scan.
#include "input/data.h"
#include "input/genet_func.h"
#include "mapping/mcim.h"
#include "models/hend3_st.h"
#include "models/permutation_table.h"
#include "numeric/parallel.h"
#include "numeric/progress.h"

void MCIM::qtl_X_a(int t, int g, double x, Mat& out) const
{
    const int c = pop.get_chr_of(g);
    const int k = pop.get_pos_in_chr(g);
    const double L = pop.get_dist(c, k + 1);
    pop.qtl_coeff_a(out, t, c, k, GenetFunc::r(x, pop.map_func), GenetFunc::r(L - x, pop.map_func));
}

void MCIM::qtl_X_d(int t, int g, double x, Mat& out) const
{
    const int c = pop.get_chr_of(g);
    const int k = pop.get_pos_in_chr(g);
    const double L = pop.get_dist(c, k + 1);
    pop.qtl_coeff_d(out, t, c, k, GenetFunc::r(x, pop.map_func), GenetFunc::r(L - x, pop.map_func));
}

void MCIM::qtl_X(int t, int g, double x, Mat& out) const
{
    const column_crossing cross = crossing(t);
    if (cross.is_identity()) {
        plain_qtl_X(t, g, x, out);
        return;
    }
    Mat effects;
    plain_qtl_X(t, g, x, effects);
    cross.apply(effects, out);
}

void MCIM::plain_qtl_X(int t, int g, double x, Mat& out) const
{
    // The coefficient tables are filled into `out`'s own columns (lent through
    // `half` and given back), so a caller that reuses `out` from position to
    // position reuses their storage too.
    out.resize(4);
    Mat half(2);
    half[0].swap(out[0]);
    half[1].swap(out[1]);
    qtl_X_a(t, g, x, half);
    out[0].swap(half[0]);
    out[1].swap(half[1]);
    half[0].swap(out[2]);
    half[1].swap(out[3]);
    qtl_X_d(t, g, x, half);
    out[2].swap(half[0]);
    out[3].swap(half[1]);
}

void MCIM::scan_one_interval(int t, int g, interval_scan& out, const permutation_table* table) const
{
    const int P = permutation_times;
    const int c = pop.get_chr_of(g);
    const int k = pop.get_pos_in_chr(g);
    const double L = pop.get_dist(c, k + 1);
    const double step = opts.walk_speed;

    out.F.clear();
    out.p.clear();
    out.pos.clear();
    out.perm_max.assign(P > 0 ? P : 0, 0.0);
    out.tested = false;

    // The tester refers to the cofactor columns, so they are declared first
    // and outlive it.
    Mat cofactors;
    const bool has_cofactors = selector->get_cofactors(g, t, cofactors);
    std::unique_ptr<Hend3_ST> h = new_hend3(P, t, table);
    if (has_cofactors && !cofactors.empty()) h->PushBackX(cofactors);
    h->FitBase();

    // One fitted tester serves every position of the interval; X and Fs keep
    // their storage from position to position.
    Mat X;
    Vec Fs;
    if (L > 0) {
        double x = 0;
        do {
            qtl_X(t, g, x, X);
            if (P <= 0) {
                double F = 0;
                out.p.push_back(h->FTest(X, F));
                out.F.push_back(F);
            } else {
                h->FValues(X, Fs);
                out.F.push_back(Fs[0]);
                for (int r = 0; r < P; ++r)
                    if (Fs[r + 1] > out.perm_max[r]) out.perm_max[r] = Fs[r + 1];
            }
            out.pos.push_back(x);
            x += step;
        } while (x < L);
        out.tested = true;
    }
    out.df1 = h->df1();
    out.df2 = h->df2();
}

void MCIM::genome_scan()
{
    const int P = permutation_times;
    // Every interval is scanned on its own, in parallel, into its own slot;
    // the results are gathered in map order, so the profile does not depend
    // on the order of the scans. The permutation testers of a trait share one
    // table of shuffle positions.
    const int n_int = static_cast<int>(intervals.size());
    std::vector<interval_scan> slots(static_cast<std::size_t>(n_int));
    for (int t = 0; t < trait_num; ++t) {
        scan_profile& profile = results[t].profile;
        profile = scan_profile();
        if (P > 0) profile.perm_max.assign(P, 0.0);
        const std::unique_ptr<permutation_table> table = new_permutation_table(P, t);
        ParallelFunc::parallel_for(n_int, [&](int k, int) {
            scan_one_interval(t, intervals[k], slots[static_cast<std::size_t>(k)], table.get());
            if (progress) progress->advance();
        });
        for (int k = 0; k < n_int; ++k) {
            const int g = intervals[k];
            const interval_scan& r = slots[static_cast<std::size_t>(k)];
            profile.F.insert(profile.F.end(), r.F.begin(), r.F.end());
            profile.pos.insert(profile.pos.end(), r.pos.begin(), r.pos.end());
            profile.interval.insert(profile.interval.end(), r.F.size(), g);
            if (P <= 0) {
                profile.p.insert(profile.p.end(), r.p.begin(), r.p.end());
            } else {
                Vec& max_F = profile.perm_max;
                for (int i = 0; i < P; ++i)
                    if (r.perm_max[i] > max_F[i]) max_F[i] = r.perm_max[i];
            }
            // An interval without positions tested nothing; the degrees of
            // freedom of the last tested interval stand.
            if (r.tested) {
                profile.df1 = r.df1;
                profile.df2 = r.df2;
            }
        }
    }
}
