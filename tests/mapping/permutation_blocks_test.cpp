// The permutations of the 1D scan and of the interval selection taken in
// blocks (a small budget of permuted values cuts the copies of a small data
// set into several blocks): every F, permutation maximum and critical value
// is the one of the run that holds all copies at once, in one environment and
// with crossed environment columns.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "mapping/mcim.h"
#include "mapping/trait_result.h"
#include "selection/mk_slct.h"
#include "tests/mapping/mapping_probe.h"
#include "tests/selection/env_population.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

constexpr int permutations = 100;

// The scan and selection results of trait 0 of `m` after the QTL search.
void search(MCIM& m, std::size_t values) {
    mapping_options o = m.get_options();
    o.permutation_values = values;
    m.set_options(o);
    start_traits(m, permutations);
    m.search_qtl();
}

void expect_same_search(const MCIM& whole, const MCIM& blocked) {
    const trait_result& a = whole.get_result(0);
    const trait_result& b = blocked.get_result(0);
    EXPECT_EQ(a.profile.F, b.profile.F);
    EXPECT_EQ(a.profile.perm_max, b.profile.perm_max);
    EXPECT_EQ(a.profile.df1, b.profile.df1);
    EXPECT_EQ(a.profile.df2, b.profile.df2);
    EXPECT_EQ(a.critical.F, b.critical.F);
    EXPECT_EQ(a.critical.p, b.critical.p);
    ASSERT_EQ(a.qtl.size(), b.qtl.size());
    const interval_selection& s = whole.get_selector().get_selection(0);
    const interval_selection& t = blocked.get_selector().get_selection(0);
    EXPECT_EQ(s.F, t.F);
    EXPECT_EQ(s.perm_max, t.perm_max);
    EXPECT_EQ(s.critical.F, t.critical.F);
    EXPECT_EQ(s.critical.p, t.critical.p);
    EXPECT_EQ(whole.get_selector().get_intervals(), blocked.get_selector().get_intervals());
}

TEST(PermutationBlocks, OneEnvironmentScanAndSelectionAreThoseOfAllCopiesAtOnce) {
    sim::design d;
    d.markers = {6, 5};
    d.lines = 40;
    d.observations = 150;
    d.qtls = {{0, 3, 1.5, 0.5, 0, 0}, {1, 1, 1.2, 0.0, 0, 0}};
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    std::ostringstream console;
    const std::unique_ptr<MCIM> whole = new_mapping(*pop, console);
    search(*whole, mapping_options().permutation_values);
    // 150 x 30 values: blocks of 30 copies, the last of 10.
    const std::unique_ptr<MCIM> blocked = new_mapping(*pop, console);
    search(*blocked, 150 * 30);
    ASSERT_FALSE(whole->get_result(0).profile.perm_max.empty());
    expect_same_search(*whole, *blocked);
}

TEST(PermutationBlocks, EnvironmentScanAndSelectionAreThoseOfAllCopiesAtOnce) {
    envsim::design d;
    d.crosses = 70;
    d.qtls = {envsim::qtl(0, 2)};
    d.qtls[0].am = 1.2;
    d.qtls[0].ae_e = {0.8, -0.8};
    auto pop = envsim::load(d, hv_test::scratch_dir().string());
    std::ostringstream console;
    MCIM whole(std::make_unique<mk_slct>(*pop, mk_slct::columns::by_environment), *pop);
    whole.set_console(console);
    search(whole, mapping_options().permutation_values);
    MCIM blocked(std::make_unique<mk_slct>(*pop, mk_slct::columns::by_environment), *pop);
    blocked.set_console(console);
    search(blocked, 16 * 140);  // the smallest blocks: 16 copies
    ASSERT_FALSE(whole.get_result(0).profile.perm_max.empty());
    expect_same_search(whole, blocked);
}

}  // namespace
