// Genetic map functions: distance on the map (cM) -> recombination fraction.
#pragma once

// The map functions a map file can name (_MAPFUNCTION H, HW, K), with the
// numbers they have in the map's description.
enum class map_function { haldane = 0, haldane_waddington = 1, kosambi = 2 };

namespace GenetFunc {

// Haldane: (1 - exp(-2x)) / 2 with x = d / 100. Throws for d < 0.
double haldance(double d);

// Haldane followed by the Waddington conversion 2h / (1 + 2h). Throws for d < 0.
double haldance_wadington(double d);

// The recombination fraction under the map function `f` (the map's):
// Haldane, Haldane-Waddington or Kosambi (0.5 * tanh(2x), negative for
// negative d). Throws for a value the enumeration does not name.
double r(double d, map_function f);

}  // namespace GenetFunc
