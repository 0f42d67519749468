/*
 * Finds free places for labels by testing estimated text boxes against the obstacles collected so
 * far. Callers add boxes and segments first and then call place once per label; each label placed
 * becomes an obstacle for the next, so the order of calls decides who gets the better spot. All
 * tests are geometric and use page units with y downwards.
 */
#include "tools/plot/label_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Advance widths in em, at or above those of a plain sans-serif font.
double char_width(char c) {
    // The single-letter tests must stay ahead of the ranges that contain those letters. Bytes that
    // match nothing get 0.84, so a character of several bytes in UTF-8 is counted once per byte
    // and comes out wide.
    if (c >= '0' && c <= '9') return 0.64;
    if (c == 'm' || c == 'w') return 0.98;
    if (c == 'i' || c == 'j' || c == 'l') return 0.3;
    if (c == 'f' || c == 't' || c == 'r') return 0.42;
    if (c >= 'a' && c <= 'z') return 0.63;
    if (c == 'M' || c == 'W') return 1.0;
    if (c == 'I') return 0.32;
    if (c >= 'A' && c <= 'Z') return 0.78;
    if (c == ' ') return 0.32;
    if (c == '.' || c == ',' || c == ':' || c == ';') return 0.34;
    if (c == '-' || c == '(' || c == ')') return 0.4;
    return 0.84;
}

// Whether the segment from (x1, y1) to (x2, y2) meets box b (clipped in
// the parametric form, Liang and Barsky).
bool segment_meets(double x1, double y1, double x2, double y2, const page_box& b) {
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - b.x0, b.x1 - x1, y1 - b.y0, b.y1 - y1};
    for (int k = 0; k < 4; ++k) {
        // The segment runs parallel to this edge: it is either wholly outside, or the edge sets no
        // limit.
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        // A negative p means the segment enters across this edge, a positive one that it leaves.
        // For (0, 0) to (10, 0) and a box with x from 4 to 6 around y = 0, t0 becomes 0.4 and t1
        // 0.6, so they meet.
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

void label_layout::add_segment(double x1, double y1, double x2, double y2, double half_width) {
    segments_.push_back({x1, y1, x2, y2, half_width});
}

void label_layout::add_polyline(const std::vector<double>& xs, const std::vector<double>& ys, double half_width) {
    for (std::size_t i = 0; i + 1 < xs.size() && i + 1 < ys.size(); ++i)
        add_segment(xs[i], ys[i], xs[i + 1], ys[i + 1], half_width);
    // A single point has no segment, so it is added as one of zero length, a little thicker. The
    // clipping test then reduces to whether the point lies in the grown box.
    if (xs.size() == 1 && !ys.empty()) add_segment(xs[0], ys[0], xs[0], ys[0], half_width + 1.5);
}

bool label_layout::clear(const page_box& b) const {
    if (!b.inside(bounds_)) return false;
    for (const page_box& o : boxes_)
        if (o.intersects(b)) return false;
    for (const segment& s : segments_) {
        // Growing the box by the half width is the same as testing a thick line, except that the
        // corners are treated as square.
        const page_box grown = {b.x0 - s.half, b.y0 - s.half, b.x1 + s.half, b.y1 + s.half};
        if (segment_meets(s.x1, s.y1, s.x2, s.y2, grown)) return false;
    }
    return true;
}

bool label_layout::place(const std::string& text, double size, bool bold, const std::vector<label_spot>& spots,
                         label_spot& chosen) {
    for (const label_spot& s : spots) {
        const page_box b = text_box(s.x, s.y, text, size, s.anchor, bold);
        if (clear(b)) {
            boxes_.push_back(b);
            chosen = s;
            return true;
        }
    }
    return false;
}

double label_layout::text_width(const std::string& text, double size, bool bold) {
    double w = 0;
    for (char c : text) w += char_width(c);
    return w * size * (bold ? 1.1 : 1.0);
}

page_box label_layout::text_box(double x, double y, const std::string& text, double size, const char* anchor, bool bold,
                                double pad) {
    const double w = text_width(text, size, bold);
    // An anchor other than "middle" or "end" is treated as "start".
    const double x0 = std::strcmp(anchor, "middle") == 0 ? x - w / 2 : std::strcmp(anchor, "end") == 0 ? x - w : x;
    // Ascenders reach 0.84 em above the baseline (with hinting at small
    // sizes), descenders 0.25 em below.
    return {x0 - pad, y - 0.84 * size - pad, x0 + w + pad, y + 0.25 * size + pad};
}
