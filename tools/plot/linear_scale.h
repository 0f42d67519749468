// A linear map from data values to drawing coordinates, and "nice" tick
// steps (1, 2 or 5 times a power of ten) for axes.
#pragma once

#include <string>
#include <vector>

class linear_scale {
public:
    // Maps d0 to p0 and d1 to p1 (d0 != d1; p1 < p0 gives an axis that grows
    // upwards on the page).
    linear_scale(double d0, double d1, double p0, double p1);

    double operator()(double v) const { return p0_ + (v - d0_) * k_; }
    // Drawing units per data unit (negative for an upward axis).
    double factor() const { return k_; }

    // The smallest step of the form {1, 2, 5} x 10^n that is at least
    // `min_step` (> 0).
    static double nice_step(double min_step);
    // The multiples of `step` from lo to hi (both included, within 1e-9 steps).
    static std::vector<double> ticks(double lo, double hi, double step);
    // A tick label: `v` with as many decimals as `step` needs (0 for whole
    // steps), never "-0".
    static std::string label(double v, double step);
    // A value above `v` that makes a tidy axis end: the next multiple of the
    // nice step for about `ticks` ticks over [0, v]; 1 when v <= 0.
    static double nice_top(double v, int ticks);

private:
    double d0_, p0_, k_;
};
