// Columns of a putative QTL and the one-dimensional genome scan.
#include "input/data.h"
#include "mapping/mcim.h"
#include "models/hend3_permu.h"
#include "models/hend3_st.h"
#include "models/permutation_table.h"
#include "numeric/progress.h"

void MCIM::qtl_X_a(int t, int g, double x, Mat& out) const {
    const int c = pop.get_chr_of(g);
    const int k = pop.get_pos_in_chr(g);
    const double L = pop.get_dist(c, k + 1);
    pop.qtl_coeff_a(out, t, c, k, pop.recombination(x), pop.recombination(L - x));
}

void MCIM::qtl_X_d(int t, int g, double x, Mat& out) const {
    const int c = pop.get_chr_of(g);
    const int k = pop.get_pos_in_chr(g);
    const double L = pop.get_dist(c, k + 1);
    pop.qtl_coeff_d(out, t, c, k, pop.recombination(x), pop.recombination(L - x));
}

void MCIM::qtl_X(int t, int g, double x, Mat& out) const {
    qtl_scratch scratch;
    qtl_X(t, g, x, out, scratch);
}

void MCIM::qtl_X(int t, int g, double x, Mat& out, qtl_scratch& scratch) const {
    const column_crossing cross = crossing(t);
    if (cross.is_identity()) {
        plain_qtl_X(t, g, x, out, scratch.half);
        return;
    }
    plain_qtl_X(t, g, x, scratch.plain, scratch.half);
    cross.apply(scratch.plain, out);
}

void MCIM::plain_qtl_X(int t, int g, double x, Mat& out, Mat& half) const {
    // The coefficient tables are filled into `out`'s own columns (lent through
    // `half` and given back), so a caller that reuses `out` from position to
    // position reuses their storage too.
    out.resize(4);
    half.resize(2);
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

void MCIM::scan_one_interval(int t, int g, interval_scan& out, const permutation_table* table) const {
    interval_scan_work work;
    work.perm_max.assign(opts.thresholds.permutations(), 0.0);
    scan_one_interval(t, g, out, work, table);
    out.perm_max.swap(work.perm_max);
}

void MCIM::scan_one_interval(int t, int g, interval_scan& out, interval_scan_work& work, const permutation_table* table,
                             Vec* residual) const {
    const int P = opts.thresholds.permutations();
    const int c = pop.get_chr_of(g);
    const int k = pop.get_pos_in_chr(g);
    const double L = pop.get_dist(c, k + 1);
    const double step = opts.walk_speed;

    out.F.clear();
    out.p.clear();
    out.pos.clear();
    out.perm_max.clear();
    static_cast<scan_slot&>(out) = scan_slot();

    // The tester refers to the cofactor columns, so they are declared first
    // and outlive it.
    Mat cofactors;
    const bool has_cofactors = selector->get_cofactors(g, t, cofactors);
    std::unique_ptr<Hend3_ST> h = new_hend3(P, t, table);
    if (has_cofactors && !cofactors.empty()) h->PushBackX(cofactors);
    // The permuted responses fill the worker's room, kept from interval to
    // interval, and it is taken back when the interval is done.
    auto* permu = dynamic_cast<Hend3_Permu*>(h.get());
    const lent_storage lent(permu, work.responses);
    h->FitBase();
    if (residual != nullptr && permu != nullptr) *residual = permu->residual();

    // One fitted tester serves every position of the interval; the columns
    // keep their storage from position to position.
    if (L > 0) {
        double x = 0;
        do {
            qtl_X(t, g, x, work.X, work.columns);
            double p = 0;
            out.F.push_back(test_columns(*h, work.X, work, out, &p));
            if (P <= 0) out.p.push_back(p);
            out.pos.push_back(x);
            x += step;
        } while (x < L);
    }
}

void MCIM::scan_interval_copies(int t, int g, const Vec& e, const permutation_table& block, interval_scan& out,
                                interval_scan_work& work) const {
    const int c = pop.get_chr_of(g);
    const int k = pop.get_pos_in_chr(g);
    const double L = pop.get_dist(c, k + 1);
    static_cast<scan_slot&>(out) = scan_slot();
    if (L <= 0) return;
    Hend3_Permu h(opts.thresholds.permutations(), &block);
    const lent_storage lent(&h, work.responses);
    h.FitResidual(e);
    // The positions of the interval's first block, in the same order.
    double x = 0;
    do {
        qtl_X(t, g, x, work.X, work.columns);
        test_columns(h, work.X, work, out);
        x += opts.walk_speed;
    } while (x < L);
}

int MCIM::scan_block_size(int t) const {
    const int P = opts.thresholds.permutations();
    if (P <= 0) return 0;
    return permutation_block_size(backgrounds[t].obs_num(), P, opts.permutation_values);
}

int MCIM::scan_blocks(int t) const {
    const int P = opts.thresholds.permutations();
    const int n = backgrounds[t].obs_num();
    if (P <= 0 || n < 2) return 1;
    const int b = scan_block_size(t);
    return (P + b - 1) / b;
}

void MCIM::genome_scan() {
    const int P = opts.thresholds.permutations();
    // Every interval is a candidate of its own, with its own tester (its
    // cofactors depend on it), scanned into its own slot; the profile is
    // gathered in map order. The permutation testers of a trait share one
    // table of shuffle positions: all of them at once when they fit, else
    // one block of them after the other, the intervals' residuals kept from
    // the first block for the later ones.
    const int n_int = static_cast<int>(intervals.size());
    candidate_scan<interval_scan_work, interval_scan> scan;
    for (int t = 0; t < trait_num; ++t) {
        scan_profile& profile = results[t].profile;
        profile = scan_profile();
        const int blocks = scan_blocks(t);
        std::unique_ptr<permutation_table> whole;
        std::unique_ptr<permutation_blocks> parts;
        const permutation_table* table = nullptr;
        if (blocks > 1) {
            parts = std::make_unique<permutation_blocks>(backgrounds[t].obs_num(), P, scan_block_size(t));
            table = parts->next();
        } else {
            whole = new_permutation_table(P, t);
            table = whole.get();
        }
        std::vector<Vec> residuals(blocks > 1 ? static_cast<std::size_t>(n_int) : 0);
        for (interval_scan_work& w : scan.workers()) w.perm_first = 0;
        scan_family family = scan.run(
            n_int, P,
            [&](int k, interval_scan_work& work, interval_scan& slot) {
                scan_one_interval(t, intervals[k], slot, work, table,
                                  blocks > 1 ? &residuals[static_cast<std::size_t>(k)] : nullptr);
                if (progress) progress->advance();
            },
            [&](int k, const interval_scan& r) {
                profile.F.insert(profile.F.end(), r.F.begin(), r.F.end());
                profile.pos.insert(profile.pos.end(), r.pos.begin(), r.pos.end());
                profile.interval.insert(profile.interval.end(), r.F.size(), intervals[k]);
                if (P <= 0) profile.p.insert(profile.p.end(), r.p.begin(), r.p.end());
            });
        // The later blocks add the maxima of their permutations only.
        for (int b = 1; b < blocks; ++b) {
            const permutation_table* block = parts->next();
            for (interval_scan_work& w : scan.workers()) w.perm_first = block->first();
            family.add(scan.run(
                n_int, P,
                [&](int k, interval_scan_work& work, interval_scan& slot) {
                    scan_interval_copies(t, intervals[k], residuals[static_cast<std::size_t>(k)], *block, slot, work);
                    if (progress) progress->advance();
                },
                [](int, const interval_scan&) {}));
        }
        for (interval_scan_work& w : scan.workers()) w.perm_first = 0;
        if (P > 0) profile.perm_max = family.perm_max;
        // An interval without positions tested nothing; the degrees of
        // freedom of the last tested interval stand.
        profile.df1 = family.df1;
        profile.df2 = family.df2;
    }
}
