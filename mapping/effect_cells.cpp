// Estimate and prediction cells of the effect tables.
#include "mapping/effect_cells.h"

#include <cstddef>
#include <iomanip>
#include <ostream>

namespace EffectCells {

void write_estimate(std::ostream& os, int w, int decimals, double estimate, double p)
{
    os << std::setw(w) << estimate;
    os.precision(6);
    os << std::setw(w) << p;
    os.precision(decimals);
}

void write_predictions(std::ostream& os, int w, int decimals, const Vec& e, const Vec& p)
{
    for (std::size_t j = 0; j < e.size(); ++j) {
        os << std::setw(w) << e[j];
        if (j < p.size()) {
            os.precision(6);
            os << std::setw(w) << p[j];
        }
        os.precision(decimals);
    }
}

}  // namespace EffectCells
