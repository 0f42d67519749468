// The column kind of an analysis is its selector's: given once, when the
// selector is built, it reaches the selector's interval columns, the mapping
// object's locus and pair columns, the layout of the effect table and the
// heritabilities; the mapping object has no column kind of its own, so the
// two cannot differ.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "input/data.h"
#include "mapping/analysis_variant.h"
#include "mapping/mcim.h"
#include "mapping/mcim_i.h"
#include "selection/mk_slct.h"
#include "selection/mk_slct_i.h"
#include "tests/mapping/analysis_kinds.h"
#include "tests/mapping/edit_result.h"
#include "tests/mapping/trait_start.h"
#include "tests/selection/env_population.h"
#include "tests/selection/selector_start.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"

namespace {

using analysis_kinds::kind;

// Nothing takes a column kind beside the selector.
static_assert(
    !std::is_constructible_v<MCIM, std::unique_ptr<mk_slct>, const data&, const mapping_options&, mk_slct::columns>);
static_assert(
    !std::is_constructible_v<MCIM_I, interaction_selector, const data&, const mapping_options&, mk_slct::columns>);

// Three environments; a maternal additive QTL on marker 3 of chromosome 1
// (interval 3 starts there) with an environment interaction.
envsim::design three_environments() {
    envsim::design d;
    d.markers = {6, 6};
    d.crosses = 100;
    d.envs = {"S3", "S1", "S2"};
    envsim::qtl q{0, 2};
    q.am = 1.5;
    q.am_e = {1.0, -1.0, 0.0};
    d.qtls = {q};
    return d;
}

// Analysis `k` on `pop`, built as the program builds it; `selector` is left
// pointing to its selector.
std::unique_ptr<MCIM> build(kind k, const data& pop, const mapping_options& o, mk_slct*& selector) {
    const mk_slct::columns c = analysis_kinds::columns_of(k);
    if (analysis_kinds::with_pairs(k)) {
        auto s = std::make_unique<mk_slct_I>(pop, c);
        selector = s.get();
        return std::make_unique<MCIM_I>(std::move(s), pop, o);
    }
    auto s = std::make_unique<mk_slct>(pop, c);
    selector = s.get();
    return std::make_unique<MCIM>(std::move(s), pop, o);
}

TEST(AnalysisVariant, ColumnKindOfTheSelectorReachesEveryUser) {
    auto pop = envsim::load(three_environments(), hv_test::scratch_dir().string());
    ASSERT_EQ(pop->get_env_num(), 3);
    EXPECT_EQ(column_kind_for(*pop), mk_slct::columns::by_environment);
    mapping_options o;
    o.effects = resampling_choice::jackknife();
    for (kind k : {kind::single, kind::environments, kind::epistasis, kind::epistasis_environments}) {
        const bool crossed = analysis_kinds::with_env(k);
        const std::size_t levels = crossed ? 3 : 1;
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(k)));
        mk_slct* selector = nullptr;
        const std::unique_ptr<MCIM> m = build(k, *pop, o, selector);
        EXPECT_EQ(m->get_column_kind(), analysis_kinds::columns_of(k));
        EXPECT_EQ(&m->get_selector(), selector);

        // The selector's interval columns.
        start_selector(*selector, 0);
        Mat X;
        selector->interval_X(0, 3, X);
        EXPECT_EQ(X.size(), 8 * levels);

        // The mapping object's locus and pair columns.
        start_traits(*m, 0);
        EXPECT_EQ(m->crossing(0).width(), levels);
        m->qtl_X(0, 3, 2.0, X);
        EXPECT_EQ(X.size(), 4 * levels);
        auto* epistasis = dynamic_cast<MCIM_I*>(m.get());
        EXPECT_EQ(epistasis != nullptr, analysis_kinds::with_pairs(k));
        if (epistasis != nullptr) {
            Mat a1, a2;
            m->qtl_X_a(0, 3, 2.0, a1);
            m->qtl_X_a(0, 8, 0.0, a2);
            epistasis->epi_X(0, a1, a2, X);
            EXPECT_EQ(X.size(), 4 * levels);
            epistasis->reset_search_members();
        }

        // The effect table and the heritabilities.
        edit_result(*m, 0, [](trait_result& r) { r.qtl = {locus{3, 0, 0, 10, -1, {}}}; });
        m->estimate_effects(4);
        const std::vector<std::string>& lines = m->get_effect_lines(0);
        ASSERT_FALSE(lines.empty());
        const std::string& header = lines[0];
        EXPECT_EQ(header.find("A_m ") != std::string::npos, !crossed) << header;
        EXPECT_EQ(header.find("Am ") != std::string::npos, crossed) << header;
        EXPECT_EQ(header.find("AmE3 ") != std::string::npos, crossed) << header;
        EXPECT_EQ(header.find("SE ") != std::string::npos, k != kind::environments) << header;
        EXPECT_EQ(m->get_h2_text(0).empty(), crossed);
    }
}

TEST(AnalysisVariant, OneEnvironmentGivesThePlainColumns) {
    sim::design d;
    d.markers = {4, 4};
    auto pop = sim::load(d, hv_test::scratch_dir().string());
    ASSERT_EQ(pop->get_env_num(), 1);
    EXPECT_EQ(column_kind_for(*pop), mk_slct::columns::plain);
}

}  // namespace
