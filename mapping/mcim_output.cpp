// Result-file blocks of the single-locus analysis.
#include <ostream>
#include <utility>

#include "input/data.h"
#include "mapping/mcim.h"
#include "mapping/result_blocks.h"

namespace {

void write_trait_line(const data& pop, int t, std::ostream& os) {
    os << ResultBlocks::trait << ' ' << pop.get_trait_number(t) << ' ' << pop.get_trait_name(t) << "\n\n";
}

}  // namespace

// The blocks of a trait keep a fixed order: trait line, selection, plot, peaks, effects. The peak
// and effect texts are taken ready-made from texts[t], so they must be filled before this call; a
// trait without effect lines gets no effect header.
void MCIM::output(std::ostream& os, int, int, bool show_selection, bool show_plot) const {
    for (int t = 0; t < trait_num; ++t) {
        write_trait_line(pop, t, os);
        if (show_selection) selector->output(t, os, 2);
        if (show_plot) write_plot(t, os);
        if (opts.show_all_peaks) os << texts[t].all_peaks;
        if (!texts[t].effect_lines.empty()) {
            os << ResultBlocks::qtl_effect << '\n';
            for (const std::string& line : texts[t].effect_lines) os << line << ";\n";
        }
    }
}

void MCIM::write_plot(int t, std::ostream& os) const {
    // Fixed notation is also set by the selection block that normally comes
    // first; setting it here keeps the block the same without it.
    os.setf(std::ios::fixed, std::ios::floatfield);
    // Flags and precision stay set on the caller's stream after the return, so whatever is written
    // next also prints fixed with two decimals until it sets its own.
    os.precision(2);
    os << ResultBlocks::plot_qtl << '\n';
    os << ResultBlocks::critical_value << ' ' << results[t].critical.F << '\n';
    os << ResultBlocks::interval << ' ';
    for (int g : results[t].profile.interval) os << g << ' ';
    os << ";\n";
    os << ResultBlocks::distance << ' ';
    for (double x : results[t].profile.pos) os << x << ' ';
    os << ";\n";
    // The F row has no keyword of its own; its n-th value belongs to the n-th interval and the
    // n-th distance above.
    for (double F : results[t].profile.F) os << F << ' ';
    os << ";\n\n";
}

// at() throws std::out_of_range for a trait without a slot.
void MCIM::set_texts(int t, trait_texts x) { texts.at(t) = std::move(x); }

void MCIM::output_heritability(std::ostream& os) const {
    for (int t = 0; t < trait_num; ++t) {
        write_trait_line(pop, t, os);
        os << texts[t].h2;
        os << texts[t].var_comp;
    }
}
