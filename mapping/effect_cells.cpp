// Estimate and prediction cells of the effect tables.
#include "mapping/effect_cells.h"

#include <cmath>
#include <cstddef>
#include <iomanip>
#include <ostream>

namespace EffectCells {

namespace {

// A p-value cell: 6 decimals padded to w, then the precision at `decimals`;
// "NA" for a test without a p-value (not a number).
void write_p(std::ostream& os, int w, int decimals, double p) {
    os.precision(6);
    if (std::isnan(p))
        os << std::setw(w) << "NA";
    else
        os << std::setw(w) << p;
    os.precision(decimals);
}

}  // namespace

void write_estimate(std::ostream& os, int w, int decimals, double estimate, double p) {
    os << std::setw(w) << estimate;
    write_p(os, w, decimals, p);
}

void write_estimate(std::ostream& os, int w, int decimals, double estimate, double se, double p) {
    os << std::setw(w) << estimate << std::setw(w) << se;
    write_p(os, w, decimals, p);
}

void write_predictions(std::ostream& os, int w, int decimals, const Vec& e, const Vec& p) {
    for (std::size_t j = 0; j < e.size(); ++j) {
        os << std::setw(w) << e[j];
        if (j < p.size())
            write_p(os, w, decimals, p[j]);
        else
            os.precision(decimals);
    }
}

}  // namespace EffectCells
