// Construction, per-trait data and the run sequence of the mapping object.
#include "mapping/mcim.h"

#include <algorithm>
#include <ostream>

#include "input/data.h"
#include "mapping/analysis_variant.h"
#include "mapping/scan_func.h"
#include "models/hend3_st.h"
#include "models/permutation_table.h"
#include "numeric/progress.h"
#include "selection/background_func.h"

MCIM::MCIM(std::unique_ptr<mk_slct> slct, const data& population, const mapping_options& options)
    : pop(population), selector(std::move(slct)), opts(options) {
    // By now slct has been moved from and is null, so the column kind is asked through the
    // selector member.
    const analysis_variant v = variant_of(get_column_kind(), false);
    qtl_table = v.qtl_table;
    computes_heritabilities = v.computes_heritabilities;
}

mk_slct::columns MCIM::get_column_kind() const {
    // An object built without a selector counts as plain; search_qtl(), in contrast, needs a
    // selector.
    return selector ? selector->get_column_kind() : mk_slct::columns::plain;
}

column_crossing MCIM::crossing(int t) const { return mk_slct::crossing_of(get_column_kind(), backgrounds[t]); }

MCIM::~MCIM() = default;

void MCIM::message(const char* text) const { *console << text << "\n\n"; }

// Room for two of the longest marker names plus five characters, and at least 12: names of 3 give
// 11, raised to 12; names of 10 give 25.
int MCIM::interval_width() const { return std::max(2 * pop.get_max_name_len() + 5, 12); }

void MCIM::init_trait_data() {
    trait_num = pop.get_trait_num();
    env_num = pop.get_env_num();
    rep_num = pop.get_rep_num();

    // The backgrounds are appended one by one, so old ones must go first or index t would no
    // longer match the trait. The results and texts start afresh too, dropping those of an earlier
    // run.
    backgrounds.clear();
    results.assign(trait_num, trait_result());
    texts.assign(trait_num, trait_texts());
    for (int t = 0; t < trait_num; ++t) backgrounds.push_back(BackgroundFunc::load_trait(pop, t, rep_num, env_num));
}

void MCIM::set_progress(progress_meter* meter) {
    progress = meter;
    if (selector) selector->set_progress(meter);
}

std::unique_ptr<Hend3_ST> MCIM::new_hend3(int P, int t, const permutation_table* table) const {
    return BackgroundFunc::new_tester(P, backgrounds[t], table);
}

std::unique_ptr<permutation_table> MCIM::new_permutation_table(int P, int t) const {
    // With fewer than 2 observations the testers report the shuffle's own
    // message at the point where the serial run would.
    const int n = backgrounds[t].obs_num();
    // Callers must accept a null table, which also stands for a run without permutations.
    if (P <= 0 || n < 2) return nullptr;
    return std::make_unique<permutation_table>(n, P);
}

void MCIM::search_qtl() {
    message("Marker interval selection ......");
    {
        // One unit per interval test (every marker but the last of each
        // chromosome starts an interval).
        const long tests = static_cast<long>(trait_num) * std::max(pop.get_total_marker() - pop.get_chr_num(), 0);
        // Three traits with 100 markers on 5 chromosomes give 3 * 95 = 285 units.
        progress_step step(progress, "Marker interval selection", tests);
        selection_options options;
        options.SL_marker = opts.SL_marker;
        options.test_window = opts.test_window;
        options.scan_2d = opts.scan_2d;
        options.thresholds = opts.thresholds;
        options.permutation_values = opts.permutation_values;
        // The options go in before any test, and the threshold is set between the tests and the
        // choice of candidates.
        selector->init(options);
        selector->test_intervals();
        selector->set_threshold();
        selector->pick_candidates();
        selector->refine();
    }
    // Read only after refine(), since the scan's unit count below is built from this list.
    intervals = selector->get_intervals();
    message("Marker interval selection complete!");

    message("1D genome scan for single-locus effect QTLs ......");
    {
        // One unit per scanned interval and block of permutations; the line is cleared before the next
        // message.
        long scans = 0;
        // With 40 intervals, one trait of 1 block and one of 3 blocks add 40 + 120 = 160 units.
        for (int t = 0; t < trait_num; ++t) scans += static_cast<long>(intervals.size()) * scan_blocks(t);
        progress_step step(progress, "1D genome scan", scans);
        genome_scan();
        set_scan_threshold();
        for (int t = 0; t < trait_num; ++t) {
            results[t].qtl = find_peaks(t, true);
            // Cleared even when the peaks are not wanted, so a repeated search leaves no stale
            // list; the else branch below does the same for the texts.
            results[t].all_peaks.clear();
            if (opts.show_all_peaks) results[t].all_peaks = find_peaks(t, false);
        }
        if (opts.show_all_peaks)
            format_all_peaks();
        else
            for (trait_texts& x : texts) x.all_peaks.clear();
        // The full peak lists are gathered and formatted before this point, ahead of the selection
        // and merging of the QTL.
        select_qtl();
        support_interval();
        merge_overlaps();
    }
    message("1D genome scan complete!");
}

// q must be a valid index. Later QTL move down by one: removing 1 of four turns 2 and 3 into 1 and
// 2, so a loop that removes several should run from the back.
void MCIM::remove_qtl(int t, int q) { results[t].qtl.erase(results[t].qtl.begin() + q); }

void MCIM::check_scan_size() const { ScanFunc::check_scan_size(pop, opts.walk_speed); }

void run_mapping(MCIM& m, std::ostream& console) {
    const mapping_options& opts = m.get_options();
    // The console comes first because message() writes through it. The trait data must exist
    // before search_qtl(), which loops over trait_num and fills results[t].
    m.set_console(console);
    m.check_scan_size();
    m.init_trait_data();
    m.search_qtl();
    console << "Now perform genetic effect estimation ......"
            << "\n\n";
    {
        // Gibbs sampling: one unit per sweep of every trait's chain; the
        // jackknife: 1000 units per trait.
        const bool gibbs = opts.effects.method == resampling::gibbs;
        // Valid only after init_trait_data() has set the count; two traits under the jackknife
        // make 2000 units.
        const long traits = m.get_trait_num();
        progress_step step(
            m.get_progress(), gibbs ? "Gibbs sampling" : "Jackknife",
            traits * (gibbs ? gibbs_sweeps(opts.effects.Gibbs_sample_size) : mixed_model::jackknife_units));
        m.estimate_effects(opts.max_decimal);
    }
    console << "Computation complete, have fun!"
            << "\n\n";
}
