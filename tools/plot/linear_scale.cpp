/*
 * Maps values linearly to page coordinates and chooses axis ticks: nice_step rounds a wanted
 * spacing up to a tidy one, ticks turns it into positions, and label prints those with the
 * decimals the step needs.
 */
#include "tools/plot/linear_scale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

linear_scale::linear_scale(double d0, double d1, double p0, double p1)
    : d0_(d0), p0_(p0), k_(d1 != d0 ? (p1 - p0) / (d1 - d0) : 0.0) {}

double linear_scale::nice_step(double min_step) {
    if (!(min_step > 0) || !std::isfinite(min_step)) return 1;
    double p = std::pow(10.0, std::floor(std::log10(min_step)));
    for (int guard = 0; guard < 4; ++guard, p *= 10) {
        // The slack keeps rounding errors from pushing an already tidy min_step one step up. For
        // 7, p is 1 and 1, 2 and 5 fail, so the next round returns 10.
        for (double m : {1.0, 2.0, 5.0})
            if (m * p >= min_step * (1 - 1e-12)) return m * p;
    }
    return p;
}

std::vector<double> linear_scale::ticks(double lo, double hi, double step) {
    std::vector<double> out;
    if (!(step > 0) || hi < lo) return out;
    // Multiplying whole numbers avoids the error that repeated adding builds up.
    const long first = static_cast<long>(std::ceil(lo / step - 1e-9));
    const long last = static_cast<long>(std::floor(hi / step + 1e-9));
    for (long i = first; i <= last && out.size() < 1000; ++i) out.push_back(static_cast<double>(i) * step);
    return out;
}

std::string linear_scale::label(double v, double step) {
    int decimals = 0;
    while (decimals < 6 &&
           std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s[0] == '-' && std::strtod(s.c_str(), nullptr) == 0) s.erase(0, 1);
    return s;
}

double linear_scale::nice_top(double v, int ticks) {
    if (!(v > 0) || !std::isfinite(v)) return 1;
    const double step = nice_step(v / ticks);
    return std::ceil(v / step - 1e-9) * step;
}
