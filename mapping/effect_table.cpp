// Titles and cells of the effect tables.
#include "mapping/effect_table.h"

#include <iomanip>
#include <sstream>

#include "mapping/effect_cells.h"
#include "mapping/result_blocks.h"

// The layout is copied, but its labels are pointers, so the title strings must outlive the table.
effect_table::effect_table(const effect_table_layout& layout, int value_width, int level_count)
    : layout_(layout), value_width_(value_width), level_count_(level_count) {}

void effect_table::set_up(std::ostream& os, int decimals) {
    // The mask clears the other flags of the field first; fixed added to a leftover scientific
    // flag would print hexadecimal floats.
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::left, std::ios::adjustfield);
    os.precision(decimals);
}

std::string effect_table::locus_titles(int iw) {
    std::ostringstream buf;
    buf.setf(std::ios::left, std::ios::adjustfield);
    const auto& title = ResultBlocks::locus_titles;
    buf << std::setw(10) << title[0] << std::setw(iw) << title[1] << std::setw(12) << title[2] << std::setw(15)
        << title[3];
    return buf.str();
}

std::string effect_table::pair_titles(int iw) {
    std::ostringstream buf;
    buf.setf(std::ios::left, std::ios::adjustfield);
    const auto& title = ResultBlocks::locus_titles;
    // A width applies only to the next item written, so title and suffix are joined into one
    // string before they are padded; written apart, the suffix would follow the padding and shift
    // the columns.
    for (const char* s : {ResultBlocks::first_locus, ResultBlocks::second_locus})
        buf << std::setw(10) << title[0] + std::string(s) << std::setw(iw) << title[1] + std::string(s) << std::setw(12)
            << title[2] + std::string(s) << std::setw(15) << title[3] + std::string(s);
    return buf.str();
}

void effect_table::write_level_titles(std::ostream& os, const char* label) const {
    // Levels count from 1: label "Am" with two levels gives AmE1, P-Value, AmE2, P-Value.
    for (int e = 1; e <= level_count_; ++e)
        os << std::setw(value_width_) << label + ("E" + std::to_string(e)) << std::setw(12) << "P-Value";
}

// The branches here and in write_cells must stay in step, since nothing else ties a title to the
// cell below it.
std::string effect_table::titles(const std::string& head) const {
    using levels = effect_table_layout::levels;
    std::ostringstream buf;
    buf.setf(std::ios::left, std::ios::adjustfield);
    buf << head;
    for (const char* label : layout_.labels) {
        buf << std::setw(value_width_) << label;
        if (layout_.with_se) buf << std::setw(12) << "SE";
        buf << std::setw(12) << "P-Value";
        if (layout_.level_cells == levels::after_each_effect) write_level_titles(buf, label);
    }
    if (layout_.level_cells == levels::after_all_effects)
        for (const char* label : layout_.labels) write_level_titles(buf, label);
    return buf.str();
}

// The first estimate takes the precision the stream arrives with, the later ones the precision
// restored after a p-value. The stream should therefore come from set_up with the same `decimals`,
// or the first cell differs from the rest.
void effect_table::write_cells(std::ostream& os, const effect_estimates& e, int decimals) const {
    using levels = effect_table_layout::levels;
    const int w = value_width_;
    // The number of level cells follows the size of env_est[j], not level_count_, so the two must
    // agree for cells to stand under their titles. A missing p-value entry writes no cell at all
    // and moves the later ones left; a NaN entry keeps its place as "NA".
    const auto level_cells = [&](int j) { EffectCells::write_predictions(os, w, decimals, e.env_est[j], e.env_p[j]); };
    for (int j = 0; j < 4; ++j) {
        if (layout_.with_se)
            EffectCells::write_estimate(os, w, decimals, e.est[j], e.se[j], e.p[j]);
        else
            EffectCells::write_estimate(os, w, decimals, e.est[j], e.p[j]);
        if (layout_.level_cells == levels::after_each_effect) level_cells(j);
    }
    if (layout_.level_cells == levels::after_all_effects)
        for (int j = 0; j < 4; ++j) level_cells(j);
}
