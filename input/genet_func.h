// Genetic map functions: distance on the map (cM) -> recombination fraction.
#pragma once

namespace GenetFunc {

// Haldane: (1 - exp(-2x)) / 2 with x = d / 100. Throws for d < 0.
double haldance(double d);

// Haldane followed by the Waddington conversion 2h / (1 + 2h). Throws for d < 0.
double haldance_wadington(double d);

// The recombination fraction under the map function `map_func` (the map's
// data::map_func): 0 Haldane, 1 Haldane-Waddington, 2 Kosambi (0.5 * tanh(2x),
// negative for negative d). Throws for any other selector.
double r(double d, int map_func);

}  // namespace GenetFunc
