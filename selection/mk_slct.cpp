// Data loading, interval tests and critical values of the interval selection.
#include "selection/mk_slct.h"

#include <algorithm>
#include <vector>

#include "input/data.h"
#include "models/candidate_scan.h"
#include "models/hend3_permu.h"
#include "models/hend3_st.h"
#include "models/permutation_table.h"
#include "numeric/progress.h"
#include "selection/background_func.h"
#include "selection/threshold_func.h"

mk_slct::mk_slct(const data& population, columns kind) : pop(population), column_kind(kind) {}

mk_slct::~mk_slct() = default;

column_crossing mk_slct::crossing_of(columns kind, const trait_background& b) {
    return kind == columns::by_environment ? column_crossing(b.U_env) : column_crossing();
}

void mk_slct::init(const selection_options& options) {
    opts = options;
    marker_total = pop.get_total_marker();
    intervals.clear();
    for (int g = 1; g <= marker_total; ++g)
        if (!pop.is_last_marker(g)) intervals.push_back(g);
    interval_num = static_cast<int>(intervals.size());

    trait_num = pop.get_trait_num();
    env_num = pop.get_env_num();
    rep_num = pop.get_rep_num();

    backgrounds.clear();
    selections.assign(trait_num, interval_selection());
    for (int t = 0; t < trait_num; ++t) backgrounds.push_back(BackgroundFunc::load_trait(pop, t, rep_num, env_num));
    pop.marker_line_probs(line_probs);
}

void mk_slct::marker_columns(int t, int m, bool additive, Vec& maternal, Vec& offspring) const {
    const std::size_t n = pop.present_obs[static_cast<std::size_t>(t)].size();
    maternal.resize(n);
    offspring.resize(n);
    const double* probs = line_probs[static_cast<std::size_t>(m)].data();
    if (additive) {
        pop.marker_columns_a(t, probs, maternal.data(), offspring.data());
    } else {
        pop.marker_columns_d(t, probs, maternal.data(), offspring.data());
    }
}

std::unique_ptr<Hend3_ST> mk_slct::new_hend3(int P, int t, const permutation_table* table) const {
    return BackgroundFunc::new_tester(P, backgrounds[t], table);
}

column_crossing mk_slct::crossing(int t) const { return crossing_of(column_kind, backgrounds[t]); }

void mk_slct::interval_X(int t, int g, Mat& out) const {
    // The marker columns are made in place into the first 8 columns of
    // `out` (additive left (maternal, offspring), additive right, dominance
    // left, dominance right) and crossed there: `out` keeps its storage from
    // call to call.
    if (out.size() < 8) out.resize(8);
    for (int i = 0; i < 4; ++i)
        marker_columns(t, g - 1 + i % 2, i < 2, out[static_cast<std::size_t>(2 * i)],
                       out[static_cast<std::size_t>(2 * i + 1)]);
    crossing(t).apply_in_place(out, 8);
}

void mk_slct::test_intervals() {
    const int P = opts.thresholds.permutations();

    // Every interval is a candidate of its own, tested on the trait's fitted
    // tester; its F and p-value go straight to its own cells.
    struct interval_worker : scan_worker {
        Mat X;
    };
    candidate_scan<interval_worker, scan_slot> scan;
    for (int t = 0; t < trait_num; ++t) {
        interval_selection& s = selections[t];
        s.F.assign(interval_num, 0.0);
        s.p.clear();
        if (P <= 0) s.p.assign(interval_num, 0.0);
        s.perm_max.clear();
        if (P > 0) s.perm_max.assign(P, 0.0);
        // One tester per trait: the background is fitted once and, with
        // permutations, every interval meets the same shuffled residuals,
        // all of them at once when they fit opts.permutation_values, else
        // one block of them after the other.
        const int n = backgrounds[t].obs_num();
        const int block = P > 0 && n >= 2 ? permutation_block_size(n, P, opts.permutation_values) : P;
        std::unique_ptr<permutation_blocks> parts;
        if (block < P) parts = std::make_unique<permutation_blocks>(n, P, block);
        const permutation_table* first = parts ? parts->next() : nullptr;
        std::unique_ptr<Hend3_ST> h = new_hend3(P, t, first);
        h->FitBase();
        const Hend3_ST& tester = *h;
        for (interval_worker& w : scan.workers()) w.perm_first = 0;
        scan_family family = scan.run(
            interval_num, P,
            [&](int k, interval_worker& w, scan_slot& slot) {
                interval_X(t, intervals[k], w.X);
                s.F[k] = test_columns(tester, w.X, w, slot, P > 0 ? nullptr : &s.p[k]);
                if (progress) progress->advance();
            },
            [](int, const scan_slot&) {});
        // The later blocks add the maxima of their permutations only.
        auto* permu = dynamic_cast<Hend3_Permu*>(h.get());
        while (parts && permu != nullptr) {
            const permutation_table* next = parts->next();
            if (next == nullptr) break;
            permu->use_copies(*next);
            for (interval_worker& w : scan.workers()) w.perm_first = next->first();
            family.add(scan.run(
                interval_num, P,
                [&](int k, interval_worker& w, scan_slot& slot) {
                    interval_X(t, intervals[k], w.X);
                    test_columns(tester, w.X, w, slot);
                },
                [](int, const scan_slot&) {}));
        }
        for (interval_worker& w : scan.workers()) w.perm_first = 0;
        if (P > 0) s.perm_max = family.perm_max;
        // The degrees of freedom of the last test.
        s.df1 = family.df1;
        s.df2 = family.df2;
    }
}

void mk_slct::set_threshold() {
    const double alpha = opts.SL_marker;
    for (interval_selection& s : selections)
        s.critical = ThresholdFunc::critical_value_of(opts.thresholds.method, s.perm_max, s.p, s.df1, s.df2, alpha);
}
