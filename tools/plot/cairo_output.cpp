/*
 * Paints a recorded list of SVG shapes with cairo and returns the result as file bytes or writes
 * it to disk. pdf_bytes and png_bytes each set up a surface and a scale, then hand a context to
 * the same draw routine, which builds a path for each simple shape and lets paint fill and stroke
 * it; text and images have routines of their own. Cairo streams its output through append_bytes
 * into a string, so a file is opened once the whole picture exists. Drawing and measuring text
 * share one font setup.
 */
#include "tools/plot/cairo_output.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace {

const char* const font_face = "DejaVu Sans";

// One deleter serves both handle types, with the overload picking the destroy call. Destroying
// drops one reference, so a surface lives on while a context still holds it.
struct cairo_closer {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using context_ptr = std::unique_ptr<cairo_t, cairo_closer>;
using surface_ptr = std::unique_ptr<cairo_surface_t, cairo_closer>;

// Linear search in which the first entry with the key wins. The pointer leads into `a` and is good
// only as long as that list is unchanged.
const std::string* find(const svg_attrs& a, const char* key) {
    for (const auto& kv : a)
        if (kv.first == key) return &kv.second;
    return nullptr;
}

// A missing attribute gives `fallback`, but one that is present and does not start with a number
// gives 0, as strtod does. Trailing text is ignored: "12px" reads as 12.
double number(const svg_attrs& a, const char* key, double fallback = 0) {
    const std::string* v = find(a, key);
    return v ? std::strtod(v->c_str(), nullptr) : fallback;
}

std::string text_of(const svg_attrs& a, const char* key, const char* fallback = "") {
    const std::string* v = find(a, key);
    return v ? *v : fallback;
}

// "#rrggbb" into r, g, b in [0, 1]; false for "none" or anything else.
bool colour(const std::string& s, double rgb[3]) {
    // On false `rgb` is left untouched, so callers must not read it then.
    if (s.size() != 7 || s[0] != '#') return false;
    // The pairs start at 1, 3 and 5: "#1f5fa8" gives 31, 95 and 168, or about 0.12, 0.37 and 0.66.
    for (int k = 0; k < 3; ++k) rgb[k] = std::strtol(s.substr(1 + 2 * k, 2).c_str(), nullptr, 16) / 255.0;
    return true;
}

// Commas count as blanks and reading stops at the first thing that is not a number. "10,20 30,40"
// gives four values; "-90 38 265)" gives three, the bracket ending the read. Empty text gives an
// empty list.
std::vector<double> numbers(const std::string& s) {
    std::vector<double> v;
    std::string t = s;
    for (char& c : t)
        if (c == ',') c = ' ';
    std::istringstream in(t);
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// Fill (SVG default: black) and stroke (default: none) of the current path.
void paint(cairo_t* cr, const svg_attrs& a, bool fill_default) {
    double rgb[3];
    const std::string fill = text_of(a, "fill", fill_default ? "#000000" : "none");
    if (colour(fill, rgb)) {
        cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], number(a, "fill-opacity", 1));
        // The preserving call keeps the path, so that the stroke below can follow the same outline
        // and lie over the fill.
        cairo_fill_preserve(cr);
    }
    if (colour(text_of(a, "stroke", "none"), rgb)) {
        cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], number(a, "stroke-opacity", 1));
        cairo_set_line_width(cr, number(a, "stroke-width", 1));
        const std::vector<double> dash = numbers(text_of(a, "stroke-dasharray"));
        // Without a dash attribute the list is empty, and a count of 0 tells cairo to draw a solid
        // line.
        cairo_set_dash(cr, dash.data(), static_cast<int>(dash.size()), 0);
        const std::string join = text_of(a, "stroke-linejoin");
        cairo_set_line_join(cr, join == "round" ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_stroke_preserve(cr);
        // The dash belongs to the context, not to the path. Left set, it would carry over to the
        // halo in draw_text, which sets no dash of its own.
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    // Both painting calls kept the path; without this the next shape would be added to it and
    // painted again.
    cairo_new_path(cr);
}

// cairo's font caches and the font configuration they load stay alive until
// the process ends; they are handed back then, so that a leak checker sees
// only the program's own memory.
void release_fonts_at_exit() {
    // The static makes the registration happen once, however often a font is set. Cairo lets go
    // first because its caches hold fontconfig objects, which FcFini expects to be released.
    static const bool registered = std::atexit([] {
                                       cairo_debug_reset_static_data();
                                       FcFini();
                                   }) == 0;
    (void)registered;
}

void set_font(cairo_t* cr, double size, bool bold) {
    release_fonts_at_exit();
    cairo_select_font_face(cr, font_face, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

void draw_text(cairo_t* cr, const drawn_shape& s) {
    const svg_attrs& a = s.attrs;
    const double size = number(a, "font-size", 12);
    set_font(cr, size, text_of(a, "font-weight") == "bold");
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.text.c_str(), &ext);
    const std::string anchor = text_of(a, "text-anchor", "start");
    // Cairo draws from the left end of the text, so the anchor becomes a shift: with an advance of
    // 60, "middle" at x = 100 starts at 70 and "end" at 40.
    const double shift = anchor == "middle" ? ext.x_advance / 2 : anchor == "end" ? ext.x_advance : 0;
    const double x = number(a, "x"), y = number(a, "y");
    cairo_save(cr);
    const std::string transform = text_of(a, "transform");
    // Only a transform that starts with "rotate(" and holds angle, x and y is applied; with
    // another count of numbers the text is drawn unrotated.
    if (transform.rfind("rotate(", 0) == 0) {
        const std::vector<double> r = numbers(transform.substr(7));
        if (r.size() == 3) {
            // Moving the pivot to the origin, turning and moving back keeps the pivot in place.
            // Cairo applies the last call to the coordinates first, hence the order.
            cairo_translate(cr, r[1], r[2]);
            cairo_rotate(cr, r[0] * M_PI / 180);
            cairo_translate(cr, -r[1], -r[2]);
        }
    }
    cairo_move_to(cr, x - shift, y);
    cairo_text_path(cr, s.text.c_str());
    double rgb[3];
    // paint-order stroke: the halo under the letters.
    if (colour(text_of(a, "stroke", "none"), rgb)) {
        cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
        cairo_set_line_width(cr, number(a, "stroke-width", 1));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    // Drops the letter outlines when there was no halo to use them up.
    cairo_new_path(cr);
    if (!colour(text_of(a, "fill", "#000000"), rgb)) rgb[0] = rgb[1] = rgb[2] = 0;
    cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
    // show_text keeps the text as text in a PDF.
    cairo_move_to(cr, x - shift, y);
    cairo_show_text(cr, s.text.c_str());
    cairo_restore(cr);
}

void draw_image(cairo_t* cr, const drawn_shape& s, const raster& r) {
    // Besides having nothing to show, an empty raster would make the scale below divide by zero.
    if (r.width <= 0 || r.height <= 0) return;
    std::vector<std::uint32_t> copy = r.argb;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, r.width);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(stride) * r.height);
    // Rows are copied one by one because cairo sets the row length in bytes, while `argb` holds
    // its rows packed, width * height values in all.
    for (int row = 0; row < r.height; ++row)
        std::memcpy(&bytes[static_cast<std::size_t>(row) * stride], &r.argb[static_cast<std::size_t>(row) * r.width],
                    sizeof(std::uint32_t) * r.width);
    surface_ptr img(cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_ARGB32, r.width, r.height, stride));
    const double x = number(s.attrs, "x"), y = number(s.attrs, "y");
    const double w = number(s.attrs, "width"), h = number(s.attrs, "height");
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    // One raster cell becomes one unit before scaling: 10 x 5 cells in a box of 200 x 50 are
    // stretched by 20 and 10.
    cairo_scale(cr, w / r.width, h / r.height);
    cairo_set_source_surface(cr, img.get(), 0, 0);
    // Nearest keeps the edges of enlarged cells sharp instead of blending neighbours.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    // Cairo reads `bytes` in place rather than copying it, so the image is finished while that
    // buffer still exists.
    cairo_surface_finish(img.get());
}

// Shapes are painted in list order, later ones over earlier ones. Unknown names, and images whose
// index is outside `pic.images`, are skipped.
void draw(cairo_t* cr, const picture& pic) {
    for (const drawn_shape& s : pic.shapes) {
        const svg_attrs& a = s.attrs;
        if (s.name == "rect") {
            cairo_rectangle(cr, number(a, "x"), number(a, "y"), number(a, "width"), number(a, "height"));
            paint(cr, a, true);
        } else if (s.name == "line") {
            cairo_move_to(cr, number(a, "x1"), number(a, "y1"));
            cairo_line_to(cr, number(a, "x2"), number(a, "y2"));
            paint(cr, a, false);
        } else if (s.name == "polyline" || s.name == "polygon") {
            const std::vector<double> p = numbers(text_of(a, "points"));
            // Points are taken in pairs; an odd number at the end is dropped.
            for (std::size_t i = 0; i + 1 < p.size(); i += 2)
                i == 0 ? cairo_move_to(cr, p[i], p[i + 1]) : cairo_line_to(cr, p[i], p[i + 1]);
            if (s.name == "polygon") cairo_close_path(cr);
            paint(cr, a, true);
        } else if (s.name == "circle") {
            // Text leaves a current point behind, since restoring the context does not restore the
            // path. Without a new sub-path the arc would be joined to that point by a line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, number(a, "cx"), number(a, "cy"), number(a, "r"), 0, 2 * M_PI);
            paint(cr, a, true);
        } else if (s.name == "text") {
            draw_text(cr, s);
        } else if (s.name == "image" && s.image >= 0 && s.image < static_cast<int>(pic.images.size())) {
            draw_image(cr, s, pic.images[s.image]);
        }
    }
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        // One bit per round: the bracket in the mask is all ones when the low bit of `c` is set
        // and zero otherwise, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

std::string big_endian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// `png` with a pHYs chunk (pixels per metre) right after the IHDR chunk,
// which ends at byte 33 of every PNG file.
std::string with_resolution(const std::string& png, double dpi) {
    if (png.size() < 33) return png;
    // 300 dpi is 300 / 0.0254, rounded to 11811 pixels per metre.
    const auto ppm = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
    const std::string body = "pHYs" + big_endian(ppm) + big_endian(ppm) + std::string(1, '\1');
    // The length 9 counts only the data (4 + 4 + 1 bytes), while the checksum covers the chunk
    // type as well, as PNG requires.
    return png.substr(0, 33) + big_endian(9) + body + big_endian(crc32(body)) + png.substr(33);
}

[[noreturn]] void cannot_write(const std::string& path) { throw "Can not write the file \"" + path + "\"!"; }

// Cairo calls this many times for one file; `closure` is the string that collects the pieces and
// must outlive the surface.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) cannot_write(path);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; it can also fail
    // itself when the last buffered bytes do not reach the disk.
    if (std::fclose(f) != 0 || !ok) cannot_write(path);
}

}  // namespace

namespace CairoOutput {

std::string encode_png(const raster& pixels) {
    // An empty raster still becomes a valid image, of one transparent pixel.
    const int w = std::max(pixels.width, 1), h = std::max(pixels.height, 1);
    surface_ptr img(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_surface_flush(img.get());
    unsigned char* bytes = cairo_image_surface_get_data(img.get());
    const int stride = cairo_image_surface_get_stride(img.get());
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const std::size_t k = static_cast<std::size_t>(row) * pixels.width + col;
            const std::uint32_t v = row < pixels.height && col < pixels.width ? pixels.argb[k] : 0;
            std::memcpy(bytes + static_cast<std::size_t>(row) * stride + 4 * col, &v, 4);
        }
    // Cairo has to be told that the pixels were changed behind its back; the flush above is the
    // other half of that rule.
    cairo_surface_mark_dirty(img.get());
    std::string out;
    if (cairo_surface_write_to_png_stream(img.get(), append_bytes, &out) != CAIRO_STATUS_SUCCESS)
        throw "Can not encode an image of the heat map!";
    return out;
}

std::string pdf_bytes(const picture& pic) {
    std::string bytes;
    {
        surface_ptr surface(
            cairo_pdf_surface_create_for_stream(append_bytes, &bytes, pic.width * 0.75, pic.height * 0.75));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw "Can not make a PDF picture!";
        // No creation time: the same drawing gives the same bytes.
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, "");
        {
            context_ptr cr(cairo_create(surface.get()));
            cairo_scale(cr.get(), 0.75, 0.75);
            draw(cr.get(), pic);
            cairo_show_page(cr.get());
        }
        // Finishing writes the end of the PDF into `bytes`, so the status is checked again
        // afterwards and the string is complete only from here on.
        cairo_surface_finish(surface.get());
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw "Can not make a PDF picture!";
    }
    return bytes;
}

std::string png_bytes(const picture& pic, double dpi) {
    const double k = dpi / 96;
    // Rounded up so that no part of the drawing is cut off: 900 x 500 units at 300 dpi, with k =
    // 3.125, give 2813 x 1563 pixels.
    const int w = static_cast<int>(std::ceil(pic.width * k)), h = static_cast<int>(std::ceil(pic.height * k));
    surface_ptr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw "Can not make a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels!";
    {
        context_ptr cr(cairo_create(surface.get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        cairo_scale(cr.get(), k, k);
        draw(cr.get(), pic);
    }
    // A PNG of 300 dpi says so, so that a layout program places it at its size.
    std::string bytes;
    if (cairo_surface_write_to_png_stream(surface.get(), append_bytes, &bytes) != CAIRO_STATUS_SUCCESS)
        throw "Can not make a PNG picture!";
    return with_resolution(bytes, dpi);
}

// The bytes are made before write_bytes opens the file, so a drawing that fails leaves an existing
// file as it was.
void write_pdf(const picture& pic, const std::string& path) { write_bytes(path, pdf_bytes(pic)); }

void write_png(const picture& pic, const std::string& path, double dpi) { write_bytes(path, png_bytes(pic, dpi)); }

// The one-pixel surface is never drawn on; it is there because cairo measures text through a
// context. `y_bearing` is negative for ink above the baseline.
text_ink measure(const std::string& text, double size, bool bold) {
    surface_ptr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    context_ptr cr(cairo_create(surface.get()));
    set_font(cr.get(), size, bold);
    cairo_text_extents_t e;
    cairo_text_extents(cr.get(), text.c_str(), &e);
    return {e.x_bearing, e.y_bearing, e.width, e.height, e.x_advance};
}

}  // namespace CairoOutput
