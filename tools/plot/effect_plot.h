// Effect plots of a QTL: the trait's mean with its standard error in each
// maternal genotype class and, beside it, in each offspring genotype class,
// at the marker nearest to the QTL (genotype_means.h); one line per
// environment. And the dot chart of every QTL's effects per environment,
// from the effect table of an analysis with environments.
#pragma once

#include <string>
#include <vector>

#include "tools/plot/genotype_means.h"
#include "tools/plot/plot_axes.h"
#include "tools/plot/result_file.h"
#include "tools/plot/svg_writer.h"

namespace EffectPlot {

// The effect plot of the QTL `qtl` of `trait` from `means`. Each mean is a
// <circle class="effect-mean"> with data-side (maternal, offspring),
// data-class, data-environment, data-n, data-mean and data-se; its error bar
// a <line class="effect-bar">.
picture draw(const trait_result& trait, const locus_head& qtl, double marker_pos, const genotype_means& means,
             const plot_style& style = {});

// One effect of a QTL row in an effect table with environments.
struct environment_effect {
    std::string name;  // Am, Ae, Dm, De
    double main = 0;   // the main (fixed) effect
    bool has_se = false;
    double se = 0;               // its standard error, when the table has one
    std::vector<double> levels;  // per environment: main effect plus the environment's interaction
    // Per environment, whether the interaction's p-value (the cell after it)
    // is below 0.05.
    std::vector<bool> significant;
};

// The effects of `row` under the titles of `table`: every title Am, Ae, Dm
// or De followed by titles NAME"E"1, NAME"E"2, ... Empty when the table has
// no environment titles or the row's cells do not line up with the titles.
std::vector<environment_effect> environment_effects(const effect_table& table, const effect_row& row);

// Whether `trait` has a QTL table with environment titles.
bool has_environment_effects(const trait_result& trait);

// The dot chart of the QTL effects of `trait` per environment: one row per
// QTL and effect, a dot per environment (<circle class="effect-dot"> with
// data-qtl, data-effect, data-environment, data-value) and the main effect
// as a diamond (<polygon class="effect-main">, with its SE bar where the table
// has one).
picture draw_environments(const trait_result& trait, const plot_style& style = {});

// The colour of environment (or trait) k in the plots with one colour per
// line.
const char* line_colour(std::size_t k);

}  // namespace EffectPlot
