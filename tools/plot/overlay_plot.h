// The F profiles of several traits on one axis, each divided by its own
// critical F, so that 1 is the threshold of every trait.
#pragma once

#include <vector>

#include "tools/plot/genome_axis.h"
#include "tools/plot/plot_axes.h"
#include "tools/plot/result_file.h"
#include "tools/plot/svg_writer.h"

namespace OverlayPlot {

// The overlay of the "_plot_QTL" blocks of `traits` (each must have one,
// with a critical F above 0). Each piece of a trait's curve is a
// <polyline class="overlay-line"> with data-trait (its number); the group
// <g class="overlay"> carries data-top, the value at the top of the axis.
picture draw(const std::vector<const trait_result*>& traits, const genome_axis& axis, const plot_style& style = {});

}  // namespace OverlayPlot
