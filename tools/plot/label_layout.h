// Places text labels where they cover nothing else that is drawn: the boxes
// and line segments of a plot are collected as obstacles, and a label takes
// the first of its candidate places whose estimated box is clear of them and
// of the labels placed before it.
//
// Text widths are estimated from the advance widths of the drawings' sans-
// serif font, rounded up, so that a clear box stays clear in the usual
// fonts of viewers too.
#pragma once

#include <string>
#include <vector>

// A box of the page: x0 <= x1, y0 <= y1 (y downwards).
struct page_box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool intersects(const page_box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool inside(const page_box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};

// A place for a label: the baseline point and the text anchor.
struct label_spot {
    double x = 0, y = 0;
    const char* anchor = "start";
};

class label_layout {
public:
    // Labels must lie inside `bounds`.
    explicit label_layout(page_box bounds) : bounds_(bounds) {}

    void add_box(const page_box& b) { boxes_.push_back(b); }
    // A segment drawn `half_width` wide on either side.
    void add_segment(double x1, double y1, double x2, double y2, double half_width = 1);
    void add_polyline(const std::vector<double>& xs, const std::vector<double>& ys, double half_width = 1);
    // Whether `b` lies in the bounds and touches no obstacle.
    bool clear(const page_box& b) const;

    // The first spot of `spots` where `text` is clear; its box becomes an
    // obstacle. False (and nothing added) when none is.
    bool place(const std::string& text, double size, bool bold, const std::vector<label_spot>& spots,
               label_spot& chosen);

    // The estimated box of `text` with its baseline at (x, y), `pad` units
    // larger on every side.
    static page_box text_box(double x, double y, const std::string& text, double size, const char* anchor, bool bold,
                             double pad = 1.5);
    // The estimated advance width of `text`.
    static double text_width(const std::string& text, double size, bool bold);

private:
    struct segment {
        double x1, y1, x2, y2, half;
    };
    page_box bounds_;
    std::vector<page_box> boxes_;
    std::vector<segment> segments_;
};
