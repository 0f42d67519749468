/*
 * Builds an SVG document as text and, beside it, a list of the painted shapes. The constructor
 * writes the header and background, the drawing calls append to out_ and pic_.shapes in painting
 * order, and finish_picture closes the document and hands both over. Lines, rectangles, polylines
 * and polygons go through element, while text and image write their own tags. Groups and titles
 * exist only in the SVG text.
 */
#include "tools/plot/svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/plot/cairo_output.h"

namespace {

const char* const font_family = "DejaVu Sans, Verdana, Arial, sans-serif";

// Packs three bytes into 24 bits and cuts these into four 6-bit digits. A last group of n bytes
// fills n + 1 digits and "=" pads the rest: the single byte "M" (0x4D) gives digits 19 and 16, so
// "TQ==".
std::string base64(const std::string& bytes) {
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    s.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned v = 0;
        // Without the cast, a byte from 0x80 up could be sign-extended over the bits already in v.
        for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) s += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return s;
}

}  // namespace

svg_writer::svg_writer(double width, double height, const std::string& title) {
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
            "width=\""
         << num(width) << "\" height=\"" << num(height) << "\" viewBox=\"0 0 " << num(width) << ' ' << num(height)
         << "\" font-family=\"" << font_family << "\">\n"
         << "  <title>" << escape(title) << "</title>\n";
    pic_.width = width;
    pic_.height = height;
    // Going through rect also records the background as the first shape, beneath everything drawn
    // later.
    rect(0, 0, width, height, {{"fill", "#ffffff"}});
}

std::string svg_writer::num(double v) {
    // Must come before the clamp, which would turn infinity into 1e9 and let NaN through.
    if (!std::isfinite(v)) return "0";
    // Nothing drawn lies this far off the page; the bound keeps the text short.
    v = std::clamp(v, -1e9, 1e9);
    char buf[64];
    // Two decimals are always written, so stripping zeros stops at the point at the latest:
    // "100.00" becomes "100.", then "100".
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A value such as -0.001 prints as "-0.00" and has shrunk to "-0" by now.
    if (s == "-0") s = "0";
    return s;
}

std::string svg_writer::escape(const std::string& text) {
    std::string s;
    // A single pass over the input, so the & of an inserted entity is not escaped again.
    for (char c : text) {
        switch (c) {
            case '&':
                s += "&amp;";
                break;
            case '<':
                s += "&lt;";
                break;
            case '>':
                s += "&gt;";
                break;
            case '"':
                s += "&quot;";
                break;
            case '\'':
                s += "&apos;";
                break;
            default:
                // Control characters other than tab and line end are not allowed in
                // XML 1.0; the input files are ASCII, so any other byte is replaced
                // too rather than risk a broken UTF-8 sequence.
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') ||
                    static_cast<unsigned char>(c) > 0x7e)
                    s += '?';
                else
                    s += c;
        }
    }
    return s;
}

void svg_writer::attrs(const svg_attrs& a) {
    for (const auto& kv : a) out_ << ' ' << kv.first << "=\"" << escape(kv.second) << '"';
}

void svg_writer::open_group(const svg_attrs& a) {
    out_ << std::string(2 * depth_, ' ') << "<g";
    attrs(a);
    out_ << ">\n";
    ++depth_;
}

void svg_writer::close_group() {
    // Stepping back first lines the end tag up with its start tag. Calls must pair with
    // open_group.
    --depth_;
    out_ << std::string(2 * depth_, ' ') << "</g>\n";
}

void svg_writer::element(const std::string& name, const svg_attrs& a) {
    out_ << std::string(2 * depth_, ' ') << '<' << name;
    attrs(a);
    out_ << "/>\n";
    // The recorded shape keeps the attribute values unescaped, unlike the SVG text.
    pic_.shapes.push_back({name, a, "", -1});
}

void svg_writer::element_with_title(const std::string& name, const svg_attrs& a, const std::string& title) {
    out_ << std::string(2 * depth_, ' ') << '<' << name;
    attrs(a);
    out_ << "><title>" << escape(title) << "</title></" << name << ">\n";
    pic_.shapes.push_back({name, a, "", -1});
}

void svg_writer::line(double x1, double y1, double x2, double y2, const svg_attrs& style) {
    svg_attrs a = {{"x1", num(x1)}, {"y1", num(y1)}, {"x2", num(x2)}, {"y2", num(y2)}};
    // XML forbids the same attribute twice in an element, so style must not repeat a coordinate.
    a.insert(a.end(), style.begin(), style.end());
    element("line", a);
}

void svg_writer::rect(double x, double y, double w, double h, const svg_attrs& style) {
    svg_attrs a = {{"x", num(x)}, {"y", num(y)}, {"width", num(w)}, {"height", num(h)}};
    a.insert(a.end(), style.begin(), style.end());
    element("rect", a);
}

void svg_writer::polyline(const std::vector<double>& xs, const std::vector<double>& ys, const svg_attrs& style) {
    std::string pts;
    for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        if (i) pts += ' ';
        pts += num(xs[i]) + ',' + num(ys[i]);
    }
    // SVG fills a polyline black by default. As fill is set here, style must not set it too.
    svg_attrs a = {{"points", pts}, {"fill", "none"}};
    a.insert(a.end(), style.begin(), style.end());
    element("polyline", a);
}

void svg_writer::text(double x, double y, const std::string& s, double size, const char* anchor, const svg_attrs& style,
                      double rotate) {
    out_ << std::string(2 * depth_, ' ') << "<text";
    svg_attrs a = {{"x", num(x)}, {"y", num(y)}, {"font-size", num(size)}, {"text-anchor", anchor}};
    // Turns the text about its own point: -90 at (20, 100) gives "rotate(-90 20 100)".
    if (rotate != 0) a.push_back({"transform", "rotate(" + num(rotate) + ' ' + num(x) + ' ' + num(y) + ')'});
    a.insert(a.end(), style.begin(), style.end());
    attrs(a);
    out_ << '>' << escape(s) << "</text>\n";
    pic_.shapes.push_back({"text", a, s, -1});
}

void svg_writer::title(const std::string& s) {
    out_ << std::string(2 * depth_, ' ') << "<title>" << escape(s) << "</title>\n";
}

void svg_writer::polygon(const std::vector<double>& xs, const std::vector<double>& ys, const svg_attrs& style) {
    std::string pts;
    for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        if (i) pts += ' ';
        pts += num(xs[i]) + ',' + num(ys[i]);
    }
    svg_attrs a = {{"points", pts}};
    a.insert(a.end(), style.begin(), style.end());
    element("polygon", a);
}

void svg_writer::image(double x, double y, double w, double h, raster pixels, const svg_attrs& style) {
    svg_attrs a = {{"x", num(x)},
                   {"y", num(y)},
                   {"width", num(w)},
                   {"height", num(h)},
                   {"preserveAspectRatio", "none"},
                   {"image-rendering", "optimizeSpeed"}};
    a.insert(a.end(), style.begin(), style.end());
    out_ << std::string(2 * depth_, ' ') << "<image";
    attrs(a);
    // The PNG data stays out of a, so the recorded shape refers to its pixels by index. Encoding
    // must precede the move of pixels below.
    out_ << " xlink:href=\"data:image/png;base64," << base64(CairoOutput::encode_png(pixels)) << "\"/>\n";
    pic_.shapes.push_back({"image", a, "", static_cast<int>(pic_.images.size())});
    pic_.images.push_back(std::move(pixels));
}

std::string svg_writer::finish() { return finish_picture().svg; }

picture svg_writer::finish_picture() {
    out_ << "</svg>\n";
    pic_.svg = out_.str();
    // A member is not moved implicitly on return; the move spares copying the images but empties
    // pic_, so only one of finish and finish_picture may be called, once.
    return std::move(pic_);
}
