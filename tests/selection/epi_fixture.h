// Test support for the interaction selectors: their state placed through
// their public interface (chosen intervals and pairs, a blank state), and seed
// experiments with additive-by-additive epistatic pairs on top of the small
// simulator of sim_population.h.
//
// The epistatic data set is the design's (same map, lines and single-locus
// QTL, simulated by hv_simulate) with additive-by-additive pairs planted, so
// the phenotype is
//   mean + the replication step of the design + the single-locus effects of the design's QTL
//        + sum over pairs of AmAm*xm1*xm2 + AeAe*xo1*xo2 + AmAe*xm1*xo2 + AeAm*xo1*xm2
//        + noise,
// with xm the mother's additive code (1, 0, -1 for P1, F1, P2) and xo the
// seed's realized offspring code at a locus, so the interaction names follow
// the origin of the additive effect at the first locus, then at the second.
// The environment version does the same on the design of env_population.h,
// each pair effect plus its value in the seed's environment.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "input/data.h"
#include "selection/mk_slct_i.h"
#include "tests/selection/edit_selection.h"
#include "tests/selection/env_population.h"
#include "tests/selection/sim_population.h"

namespace epi {

// Sets the chosen intervals of trait t of `s` and their columns.
inline void choose(mk_slct& s, int t, const std::vector<int>& chosen) {
    edit_selection(s, t, [&](interval_selection& x) {
        x.selected = chosen;
        x.selected_X.assign(chosen.size(), Mat());
        for (std::size_t i = 0; i < chosen.size(); ++i) s.interval_X(t, chosen[i], x.selected_X[i]);
    });
}

// Sets the chosen pairs of trait t of `s` and their columns.
inline void choose_pairs(mk_slct_I& s, int t, const std::vector<int>& first, const std::vector<int>& second) {
    edit_pair_selection(s, t, [&](pair_selection& x) {
        x.selected = {first, second};
        x.selected_X.assign(first.size(), Mat());
        for (std::size_t i = 0; i < first.size(); ++i) s.interaction_X(t, first[i], second[i], x.selected_X[i]);
    });
}

// Gives every trait of `s` (after init) the state of selection steps that
// found nothing: no chosen interval or pair, interval F and pair-F matrix of
// zeros, every pair step marked as run.
inline void blank_state(mk_slct_I& s) {
    const int N = s.get_interval_num();
    for (int t = 0; t < s.get_trait_num(); ++t) {
        interval_selection x;
        x.F.assign(N, 0.0);
        s.set_selection(t, std::move(x));
        pair_selection pairs;
        pairs.F.assign(N);
        pairs.tested = pairs.thresholded = pairs.picked = true;
        s.set_pair_selection(t, std::move(pairs));
    }
}

struct pair_effect {
    int chr1, marker1;  // first locus: chromosome from 0, marker position from 0
    int chr2, marker2;  // second locus
    double amam = 0, aeae = 0, amae = 0, aeam = 0;
    Vec amam_e{}, aeae_e{}, amae_e{}, aeam_e{};  // per environment (environment data only); empty means none
};

// A planted pair between the markers of a pair effect, on the options' map.
inline hv_sim::EpiPair planted_pair(const hv_sim::Options& o, const pair_effect& p) {
    hv_sim::EpiPair e;
    e.chr[0] = p.chr1;
    e.pos[0] = o.marker_map.at(p.chr1).at(p.marker1);
    e.chr[1] = p.chr2;
    e.pos[1] = o.marker_map.at(p.chr2).at(p.marker2);
    const double eff[4] = {p.amam, p.aeae, p.amae, p.aeam};
    const Vec* env[4] = {&p.amam_e, &p.aeae_e, &p.amae_e, &p.aeam_e};
    for (int k = 0; k < 4; ++k) {
        e.eff[k] = eff[k];
        if (!env[k]->empty()) {
            e.env_eff[k].assign(o.environments, 0.0);
            for (std::size_t i = 0; i < env[k]->size() && i < e.env_eff[k].size(); ++i) e.env_eff[k][i] = (*env[k])[i];
        }
    }
    return e;
}

// The design's data set with the epistatic pairs added to every trait, its
// files written under `dir` (which must exist) and loaded.
inline std::unique_ptr<data> load_epistatic(const sim::design& d, const std::vector<pair_effect>& pairs,
                                            const std::string& dir) {
    hv_sim::Options o = sim::options(d);
    for (const pair_effect& p : pairs) o.planted_epis.push_back(planted_pair(o, p));
    return sim::load_options(o, dir, "epi");
}

// The environment form: the design of env_population.h (its single-locus
// QTL included) with the epistatic pairs added to the first trait, every
// cross grown once in every environment. Traits after the first carry noise
// only.
inline std::unique_ptr<data> load_epistatic_env(const envsim::design& d, const std::vector<pair_effect>& pairs,
                                                const std::string& dir) {
    hv_sim::Options o = envsim::options(d);
    for (const pair_effect& p : pairs) o.planted_epis.push_back(planted_pair(o, p));
    return sim::load_options(o, dir, "epi_env");
}

}  // namespace epi
