// Helpers of the plot tests: fixture files, the shared scratch folders and
// program runner (tests/support/), and reading attributes back out of an SVG
// text.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scratch.h"
#include "tests/support/staging.h"
#include "tools/plot/cairo_output.h"

namespace plot_test {

namespace fs = std::filesystem;

inline std::string fixture(const std::string& name) { return std::string(PLOT_DATA_DIR) + "/" + name; }

// Files, scratch folders and the program runner of every test program.
using hv_test::have_program;
using hv_test::quoted;
using hv_test::read_file;
using hv_test::run_program;
using hv_test::write_file;
using run_result = hv_test::program_result;

// The scratch folder `name` of the running test, as text (these tests join
// paths as strings).
inline std::string scratch(const std::string& name) { return hv_test::scratch_dir(name).string(); }

// The attributes (name="value") of one start tag's text after its name.
inline std::map<std::string, std::string> attributes_of(const std::string& body) {
    std::map<std::string, std::string> a;
    std::size_t i = 0;
    while (true) {
        const std::size_t eq = body.find("=\"", i);
        if (eq == std::string::npos) break;
        std::size_t start = body.rfind(' ', eq);
        start = start == std::string::npos ? 0 : start + 1;
        const std::size_t end = body.find('"', eq + 2);
        if (end == std::string::npos) break;
        a[body.substr(start, eq - start)] = body.substr(eq + 2, end - eq - 2);
        i = end + 1;
    }
    return a;
}

// The attributes of every element <tag ...> of `svg` whose class attribute
// is `cls`, in document order. (Attribute values hold no '>' in our files.)
inline std::vector<std::map<std::string, std::string>> elements(const std::string& svg, const std::string& tag,
                                                                const std::string& cls) {
    std::vector<std::map<std::string, std::string>> out;
    const std::string open = "<" + tag + " ";
    for (std::size_t p = svg.find(open); p != std::string::npos; p = svg.find(open, p + 1)) {
        const std::size_t end = svg.find('>', p);
        if (end == std::string::npos) break;
        std::map<std::string, std::string> a = attributes_of(svg.substr(p + open.size(), end - p - open.size()));
        if (a["class"] == cls) out.push_back(a);
    }
    return out;
}

inline double num(const std::map<std::string, std::string>& a, const std::string& key) {
    const auto it = a.find(key);
    return it == a.end() ? -1e300 : std::strtod(it->second.c_str(), nullptr);
}

// A box of the page.
struct ink_box {
    double x0, y0, x1, y1;
    bool meets(const ink_box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Whether the segment (x1, y1)-(x2, y2) passes through box b (sampled
// densely: enough for drawings in units of pixels).
inline bool segment_meets(double x1, double y1, double x2, double y2, const ink_box& b) {
    const double len = std::hypot(x2 - x1, y2 - y1);
    const int steps = 1 + static_cast<int>(len * 4);
    for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        const double x = x1 + t * (x2 - x1), y = y1 + t * (y2 - y1);
        if (x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1) return true;
    }
    return false;
}

// Every collision of a label (a <text class="label">, its ink as cairo
// measures it in the drawings' font) with a drawn element of the data (the
// classes below) or with another label, as descriptions; empty when there
// is none. Strokes count with half their width.
inline std::vector<std::string> label_collisions(const std::string& svg) {
    static const char* const drawn[] = {"profile-line", "qtl-support", "qtl-position", "qtl-marker",    "critical-line",
                                        "peak",         "interval",    "pair-box",     "pair-position", "overlay-line",
                                        "effect-mean",  "effect-bar",  "effect-dot"};
    struct shape {
        std::string what;
        std::vector<double> pts;  // segments as a polyline, or a box as 4 numbers with box = true
        bool box = false;
        double half = 0;
    };
    std::vector<shape> shapes;
    for (const char* tag : {"rect", "line", "polyline", "polygon", "circle"}) {
        for (const char* cls : drawn) {
            for (const auto& a : elements(svg, tag, cls)) {
                shape s;
                s.what = std::string(tag) + " " + cls;
                const auto sw = a.find("stroke-width");
                const auto stroke = a.find("stroke");
                s.half = stroke != a.end() && stroke->second != "none"
                             ? (sw == a.end() ? 0.5 : std::strtod(sw->second.c_str(), nullptr) / 2)
                             : 0;
                if (std::string(tag) == "rect") {
                    s.box = true;
                    s.pts = {num(a, "x"), num(a, "y"), num(a, "x") + num(a, "width"), num(a, "y") + num(a, "height")};
                } else if (std::string(tag) == "line") {
                    s.pts = {num(a, "x1"), num(a, "y1"), num(a, "x2"), num(a, "y2")};
                } else if (std::string(tag) == "circle") {
                    const double r = num(a, "r");
                    s.box = true;
                    s.pts = {num(a, "cx") - r, num(a, "cy") - r, num(a, "cx") + r, num(a, "cy") + r};
                } else {
                    std::string pts = a.at("points");
                    for (char& ch : pts)
                        if (ch == ',') ch = ' ';
                    std::istringstream in(pts);
                    for (double v; in >> v;) s.pts.push_back(v);
                    if (std::string(tag) == "polygon") {
                        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
                        for (std::size_t k = 0; k + 1 < s.pts.size(); k += 2) {
                            x0 = std::min(x0, s.pts[k]);
                            x1 = std::max(x1, s.pts[k]);
                            y0 = std::min(y0, s.pts[k + 1]);
                            y1 = std::max(y1, s.pts[k + 1]);
                        }
                        s.box = true;
                        s.pts = {x0, y0, x1, y1};
                    }
                }
                shapes.push_back(s);
            }
        }
    }
    std::vector<std::pair<std::string, ink_box>> labels;
    const std::string open = "<text ";
    for (std::size_t p = svg.find(open); p != std::string::npos; p = svg.find(open, p + 1)) {
        const std::size_t end = svg.find('>', p);
        auto a = attributes_of(svg.substr(p + open.size(), end - p - open.size()));
        if (a["class"] != "label") continue;
        const std::string text = svg.substr(end + 1, svg.find("</text>", end) - end - 1);
        const double size = num(a, "font-size");
        const CairoOutput::text_ink ink = CairoOutput::measure(text, size, a["font-weight"] == "bold");
        const std::string anchor = a["text-anchor"];
        const double shift = anchor == "middle" ? ink.advance / 2 : anchor == "end" ? ink.advance : 0;
        const double x = num(a, "x") - shift + ink.x_bearing, y = num(a, "y") + ink.y_bearing;
        labels.push_back({text, {x, y, x + ink.width, y + ink.height}});
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const ink_box& b = labels[i].second;
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            if (b.meets(labels[j].second))
                out.push_back("label \"" + labels[i].first + "\" on label \"" + labels[j].first + "\"");
        for (const shape& s : shapes) {
            const ink_box grown = {b.x0 - s.half, b.y0 - s.half, b.x1 + s.half, b.y1 + s.half};
            bool hit = false;
            if (s.box && s.pts.size() == 4) {
                hit = grown.meets({s.pts[0], s.pts[1], s.pts[2], s.pts[3]});
            } else {
                for (std::size_t k = 0; k + 3 < s.pts.size() && !hit; k += 2)
                    hit = segment_meets(s.pts[k], s.pts[k + 1], s.pts[k + 2], s.pts[k + 3], grown);
                if (s.pts.size() == 2) hit = segment_meets(s.pts[0], s.pts[1], s.pts[0], s.pts[1], grown);
            }
            if (hit) out.push_back("label \"" + labels[i].first + "\" on " + s.what);
        }
    }
    return out;
}

}  // namespace plot_test
