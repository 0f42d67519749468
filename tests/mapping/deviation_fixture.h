// A two-environment data set for the tests of an effect group: two
// chromosomes of 6 markers 10 cM apart; QTL A (marker 2 of chromosome 1) with
// a small offspring effect and large opposite deviations in the two
// environments, QTL B (marker 3 of chromosome 2) with a maternal effect the
// same in both. `estimated` places the given QTL and pairs in an epistasis
// analysis with environments and estimates their effects, the standard-error
// notes going to `notes`.
#pragma once

#include <memory>
#include <sstream>
#include <vector>

#include "mapping/mcim_i.h"
#include "mapping/trait_result.h"
#include "tests/mapping/edit_result.h"
#include "tests/mapping/epi_map_fixture.h"
#include "tests/selection/env_population.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

class DeviationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        d.envs = {"E1", "E2"};
        d.lines = 40;
        d.crosses = 150;
        envsim::qtl a(0, 2);
        a.ae = 0.3;
        a.ae_e = {1.2, -1.2};
        envsim::qtl b(1, 3);
        b.am = 1.0;
        d.qtls = {a, b};
        pop = envsim::load(d, hv_test::scratch_dir().string());
    }

    std::unique_ptr<MCIM_I> estimated(const mapping_options& o, const std::vector<locus>& qtl,
                                      const std::vector<epistatic_pair>& pairs = {}) {
        auto m = std::make_unique<MCIM_I>(
            std::make_unique<episim::preset_selector>(*pop, mk_slct::columns::by_environment), *pop, o);
        start_traits(*m, 0);
        m->reset_search_members();
        edit_result(*m, 0, [&](trait_result& r) { r.qtl = qtl; });
        edit_epistasis(*m, 0, [&](epistasis_result& e) { e.pairs = pairs; });
        m->set_notes(notes);
        m->estimate_effects(4);
        return m;
    }

    envsim::design d;
    std::unique_ptr<data> pop;
    std::ostringstream notes;
};
