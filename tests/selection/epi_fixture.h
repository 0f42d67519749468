// Test support for the interaction selectors: a probe that opens their
// protected state, and seed experiments with additive-by-additive epistatic
// pairs on top of the small simulator of sim_population.h.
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
#include <vector>

#include "input/data.h"
#include "tests/selection/edit_selection.h"
#include "tests/selection/env_population.h"
#include "tests/selection/sim_population.h"

namespace epi {

// Opens the pair state of a selector class S (mk_slct_I or a class derived
// from it) for the tests; its interval selection is placed and read through
// the public interface (get_selection, set_selection).
template <class S>
struct open_selector : S {
    explicit open_selector(const data& pop) : mk_slct(pop), S(pop) {}
    using S::pair_df1;
    using S::pair_df2;
    using S::pair_F;
    using S::pair_F_threshold;
    using S::pair_p;
    using S::pair_p_threshold;
    using S::pair_perm_max_F;
    using S::permutation_times;
    using S::selected_pairs;
    using S::selected_pairs_X;
    using S::trait_num;

    // Sets the chosen intervals of trait t and their columns.
    void choose(int t, const std::vector<int>& chosen)
    {
        interval_selection x = this->get_selection(t);
        x.selected = chosen;
        x.selected_X.assign(chosen.size(), Mat());
        for (std::size_t i = 0; i < chosen.size(); ++i) this->interval_X(t, chosen[i], x.selected_X[i]);
        this->set_selection(t, std::move(x));
    }

    // Sets the chosen pairs of trait t and their columns.
    void choose_pairs(int t, const std::vector<int>& first, const std::vector<int>& second)
    {
        selected_pairs[t] = {first, second};
        selected_pairs_X[t].assign(first.size(), Mat());
        for (std::size_t i = 0; i < first.size(); ++i)
            this->interaction_X(t, first[i], second[i], selected_pairs_X[t][i]);
    }

    // Sizes the per-trait members as the selection steps would, with no
    // chosen interval or pair and a pair-F matrix of zeros.
    void blank_state(int permutations = 0)
    {
        const int T = trait_num;
        const int N = this->get_interval_num();
        permutation_times = permutations;
        for (int t = 0; t < T; ++t) {
            interval_selection x;
            x.F.assign(N, 0.0);
            this->set_selection(t, std::move(x));
        }
        pair_F.assign(T, Mat(N, Vec(N, 0.0)));
        pair_p.assign(T, Vec());
        pair_perm_max_F.assign(T, Vec());
        pair_df1.assign(T, 0.0);
        pair_df2.assign(T, 0.0);
        pair_p_threshold.assign(T, 0.0);
        pair_F_threshold.assign(T, 0.0);
        selected_pairs.assign(T, {});
        selected_pairs_X.assign(T, {});
    }
};

struct pair_effect {
    int chr1, marker1;  // first locus: chromosome from 0, marker position from 0
    int chr2, marker2;  // second locus
    double amam = 0, aeae = 0, amae = 0, aeam = 0;
    Vec amam_e{}, aeae_e{}, amae_e{}, aeam_e{};  // per environment (environment data only); empty means none
};

// A planted pair between the markers of a pair effect, on the options' map.
inline hv_sim::EpiPair planted_pair(const hv_sim::Options& o, const pair_effect& p)
{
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
                                            const std::string& dir)
{
    hv_sim::Options o = sim::options(d);
    for (const pair_effect& p : pairs) o.planted_epis.push_back(planted_pair(o, p));
    return sim::load_options(o, dir, "epi");
}

// The environment form: the design of env_population.h (its single-locus
// QTL included) with the epistatic pairs added to the first trait, every
// cross grown once in every environment. Traits after the first carry noise
// only.
inline std::unique_ptr<data> load_epistatic_env(const envsim::design& d, const std::vector<pair_effect>& pairs,
                                                const std::string& dir)
{
    hv_sim::Options o = envsim::options(d);
    for (const pair_effect& p : pairs) o.planted_epis.push_back(planted_pair(o, p));
    return sim::load_options(o, dir, "epi_env");
}

}  // namespace epi
