// A small writer of standalone SVG 1.1 documents: elements with attributes,
// text with XML escaping, and numbers in a fixed short form, so that the same
// drawing always gives the same bytes.
//
// Coordinates are user units (pixels at 100 %), y downwards.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using svg_attrs = std::vector<std::pair<std::string, std::string>>;

// A picture of pixels: row-major, each pixel 0xAARRGGBB with the colour
// multiplied by alpha (0 is transparent).
struct raster {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

// One painted element of a drawing, as the SVG text holds it: its name
// (rect, line, polyline, polygon, circle, text, image), its attributes and,
// for text, the text; for an image, its index into picture::images.
struct drawn_shape {
    std::string name;
    svg_attrs attrs;
    std::string text;
    int image = -1;
};

// A finished drawing: the SVG document and the same elements in painting
// order, for the PDF and PNG renderer (cairo_output.h).
struct picture {
    double width = 0, height = 0;
    std::string svg;
    std::vector<drawn_shape> shapes;
    std::vector<raster> images;
};

class svg_writer {
public:
    // Starts a document of `width` x `height` with a white background; `title`
    // becomes the document's <title>.
    svg_writer(double width, double height, const std::string& title);

    // A number with at most 2 decimals, trailing zeros dropped, never "-0";
    // not-a-number and infinity give "0", values beyond 1e9 are cut to 1e9.
    static std::string num(double v);
    // `text` with &, <, >, " and ' replaced by entities.
    static std::string escape(const std::string& text);

    // <g attrs> ... </g>.
    void open_group(const svg_attrs& attrs);
    void close_group();
    // An empty element <name attrs/>.
    void element(const std::string& name, const svg_attrs& attrs);
    // An element with a <title> child (shown as a tooltip by viewers).
    void element_with_title(const std::string& name, const svg_attrs& attrs, const std::string& title);
    void line(double x1, double y1, double x2, double y2, const svg_attrs& style);
    void rect(double x, double y, double w, double h, const svg_attrs& style);
    // A polyline through (xs[i], ys[i]).
    void polyline(const std::vector<double>& xs, const std::vector<double>& ys, const svg_attrs& style);
    // Text at (x, y) (the baseline); `anchor` is start, middle or end;
    // `rotate` turns it by that many degrees around (x, y).
    void text(double x, double y, const std::string& s, double size, const char* anchor, const svg_attrs& style = {},
              double rotate = 0);
    // A <title> child of the element opened last (a tooltip for the group).
    void title(const std::string& s);
    // A closed polygon through (xs[i], ys[i]).
    void polygon(const std::vector<double>& xs, const std::vector<double>& ys, const svg_attrs& style);
    // `pixels` stretched over the rectangle (x, y, w, h), each pixel a sharp
    // block; in the SVG text an embedded PNG.
    void image(double x, double y, double w, double h, raster pixels, const svg_attrs& style = {});

    // Closes the document and returns it; the writer must not be used after.
    std::string finish();
    // The same, with the painted elements.
    picture finish_picture();

private:
    void attrs(const svg_attrs& a);
    std::ostringstream out_;
    int depth_ = 1;
    picture pic_;
};
