// PDF and PNG files of a drawing, painted with cairo from the elements the
// SVG writer recorded (svg_writer.h), so that the three formats show the
// same picture. Only what the plots write is understood: rect, line,
// polyline, polygon, circle, text and image, with fill, stroke,
// stroke-width, stroke-dasharray, fill-opacity, font-size, font-weight,
// text-anchor, paint-order and a rotate() transform.
#pragma once

#include <string>

#include "tools/plot/svg_writer.h"

namespace CairoOutput {

// The PNG file bytes of `pixels`.
std::string encode_png(const raster& pixels);

// The bytes of the PDF and PNG files below, made in memory.
std::string pdf_bytes(const picture& pic);
std::string png_bytes(const picture& pic, double dpi);

// Writes `pic` as a PDF of one page (1 drawing unit = 0.75 pt, as 96 units
// make an inch); its text stays text. Throws "Can not write the file "P"!".
void write_pdf(const picture& pic, const std::string& path);

// Writes `pic` as a PNG of `dpi` pixels per inch (96 units make an inch),
// on white. Throws "Can not write the file "P"!".
void write_png(const picture& pic, const std::string& path, double dpi);

// Width and height of the ink of `text` at `size` in the font of the
// drawings (`bold` or not), as cairo measures it: x_bearing, y_bearing,
// width, height relative to the start of the baseline.
struct text_ink {
    double x_bearing, y_bearing, width, height, advance;
};
text_ink measure(const std::string& text, double size, bool bold);

}  // namespace CairoOutput
