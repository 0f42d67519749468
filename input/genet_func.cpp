#include "input/genet_func.h"

#include <cmath>

namespace GenetFunc {

double haldance(double d) {
    if (d < 0) throw "Illegal distance value! GenetFunc::haldance";
    const double x = d / 100;
    return (1 - std::exp(-2 * x)) * 0.5;
}

double haldance_wadington(double d) {
    if (d < 0) throw "Illegal distance value! GenetFunc::haldance_wadington";
    const double x = d / 100;
    const double h = (1 - std::exp(-2 * x)) * 0.5;
    return 2 * h / (1 + 2 * h);
}

namespace {
// Kosambi, written with exponentials: 0.5 * (e - 1/e) / (e + 1/e), e = exp(2x).
// Far beyond any map distance e over- or underflows and the quotient would be
// inf/inf; the limits +/-0.5 are returned there.
double kosambi(double d) {
    const double x = d / 100;
    const double e = std::exp(2 * x);
    if (std::isinf(e)) return 0.5;
    if (std::isinf(1 / e)) return -0.5;
    return 0.5 * (e - 1 / e) / (e + 1 / e);
}
}  // namespace

double r(double d, map_function f) {
    switch (f) {
        case map_function::haldane:
            return haldance(d);
        case map_function::haldane_waddington:
            return haldance_wadington(d);
        case map_function::kosambi:
            return kosambi(d);
        default:
            throw "Illegal map GenetFunc! GenetFunc::r";
    }
}

}  // namespace GenetFunc
