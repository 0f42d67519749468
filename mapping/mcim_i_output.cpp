// Result-file blocks of the epistasis analysis and its companion file.
#include <iomanip>
#include <ostream>
#include <sstream>

#include "input/data.h"
#include "mapping/mcim_i.h"
#include "mapping/result_blocks.h"

namespace {

// "_trait" directly followed by the trait number, a blank, the name, a line
// end and an empty line.
void write_trait_line(const data& pop, int t, std::ostream& os) {
    os << ResultBlocks::trait << pop.get_trait_number(t) << ' ' << pop.get_trait_name(t) << "\n\n";
}

// Every value is followed by a tab, the last one too, so {1, 2} gives "1", tab, "2", tab, ";" and
// an empty list gives a line holding just ";".
template <typename List>
void write_tab_list(std::ostream& os, const List& list) {
    for (const auto& v : list) os << v << '\t';
    os << ";\n";
}

}  // namespace

// The format flags and precision are set on the caller's stream and stay set after the return. The
// unnamed int has no effect on the result.
void MCIM_I::output(std::ostream& os, int decimals, int, bool show_selection, bool show_plot) const {
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::left, std::ios::adjustfield);
    os.precision(decimals);
    for (int t = 0; t < trait_num; ++t) {
        write_trait_line(pop, t, os);
        if (show_selection) selector->output(t, os, 2);
        if (show_plot) {
            write_plot(t, os);
            if (opts.scan_2d) write_plot_2d(t, os);
        }
        // A list with fewer than two lines prints nothing, not even the block title.
        if (texts[t].effect_lines.size() > 1) {
            os << ResultBlocks::qtl_effect << '\n';
            for (const std::string& line : texts[t].effect_lines) os << line << ";\n";
        }
        // This test also governs the list of all 2D peaks: a trait left with no pairs prints
        // neither block, even if format_all_peaks_2d stored a text for it.
        if (!epistasis_of(t).pairs.empty()) {
            if (opts.show_all_peaks && opts.scan_2d) os << texts[t].all_peaks_2d;
            if (texts[t].epi_effect_lines.size() > 1) {
                os << ResultBlocks::epistasis_effect << '\n';
                for (const std::string& line : texts[t].epi_effect_lines) os << line << ";\n";
            }
        }
    }
}

void MCIM_I::write_plot_2d(int t, std::ostream& os) const {
    if (!has_grid(t)) return;
    const epistasis_result& e = epistasis_of(t);
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(4);
    os << ResultBlocks::plot_epistasis << '\n';
    os << ResultBlocks::critical_value << ' ' << e.critical_2d.F << '\n';
    os << ResultBlocks::interval_i << " \n";
    write_tab_list(os, e.grid.interval[0]);
    os << ResultBlocks::interval_j << " \n";
    write_tab_list(os, e.grid.interval[1]);
    os << ResultBlocks::distance_i << " \n";
    write_tab_list(os, e.grid.pos[0]);
    os << ResultBlocks::distance_j << " \n";
    write_tab_list(os, e.grid.pos[1]);
    // One output line per grid row, in the order of the first interval list; the k-th value
    // belongs to the k-th entry of the second interval and distance lists. Cells that scan_2d did
    // not test show as 0.0000.
    for (const Vec& row : e.grid.F) write_tab_list(os, row);
    os << '\n';
}

void MCIM_I::format_all_peaks_2d(int) {
    const int w = interval_width();
    // Clearing every text first keeps a trait without peaks, skipped below, from showing the text
    // of an earlier call.
    for (trait_texts& x : texts) x.all_peaks_2d.clear();
    for (int t = 0; t < trait_num; ++t) {
        const epistasis_result& e = epistasis_of(t);
        if (e.all_peaks.empty()) continue;
        std::ostringstream buf;
        buf.setf(std::ios::fixed, std::ios::floatfield);
        buf.setf(std::ios::left, std::ios::adjustfield);
        buf.precision(2);
        buf << ResultBlocks::all_peaks_2d << '\n' << ResultBlocks::critval_value << e.critical_2d.F << '\n';
        const auto& title = ResultBlocks::locus_titles;
        // Title and suffix are joined before printing because setw pads only the next item
        // written.
        for (const char* s : {ResultBlocks::first_locus, ResultBlocks::second_locus})
            buf << std::setw(10) << title[0] + std::string(s) << std::setw(w) << title[1] + std::string(s)
                << std::setw(12) << title[2] + std::string(s);
        buf << '\n';
        for (const epistatic_pair& peak : e.all_peaks) {
            for (const locus& l : peak.loci) write_row_head(l.interval, buf, w, false, l.pos, 0, 0);
            buf.precision(2);
            // The scan indices must still address this grid. find_peaks_2d sets them to the row
            // and column of the peak, whereas loci made by place_of carry -1 and could not be
            // looked up here.
            buf << std::setw(10) << e.grid.F[peak.loci[0].scan_index][peak.loci[1].scan_index] << '\n';
        }
        buf << '\n';
        texts[t].all_peaks_2d = buf.str();
    }
}

// Texts that are empty add nothing, so a trait may show its heading alone, as happens for MCIM_IE.
void MCIM_I::output_heritability(std::ostream& os) const {
    for (int t = 0; t < trait_num; ++t) {
        write_trait_line(pop, t, os);
        os << texts[t].h2;
        os << texts[t].epi_h2;
        os << texts[t].var_comp;
    }
}
