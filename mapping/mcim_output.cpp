// Result-file blocks of the single-locus analysis.
#include <ostream>

#include "input/data.h"
#include "mapping/mcim.h"

namespace {

void write_trait_line(const data& pop, int t, std::ostream& os)
{
    os << "_trait " << pop.get_trait_number(t) << ' ' << pop.get_trait_name(t) << "\n\n";
}

}  // namespace

void MCIM::output(std::ostream& os, int, int, bool show_selection, bool show_plot) const
{
    for (int t = 0; t < trait_num; ++t) {
        write_trait_line(pop, t, os);
        if (show_selection) selector->output(t, os, 2);
        if (show_plot) write_plot(t, os);
        if (opts.show_all_peaks && t < static_cast<int>(all_peaks_text.size()))
            os << all_peaks_text[t];
        if (!effect_lines[t].empty()) {
            os << "_QTL_effect\n";
            for (const std::string& line : effect_lines[t]) os << line << ";\n";
        }
    }
}

void MCIM::write_plot(int t, std::ostream& os) const
{
    // Fixed notation is also set by the selection block that normally comes
    // first; setting it here keeps the block the same without it.
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(2);
    os << "_plot_QTL\n";
    os << "_critical_value " << results[t].critical.F << '\n';
    os << "_interval ";
    for (int g : results[t].profile.interval) os << g << ' ';
    os << ";\n";
    os << "_distance ";
    for (double x : results[t].profile.pos) os << x << ' ';
    os << ";\n";
    for (double F : results[t].profile.F) os << F << ' ';
    os << ";\n\n";
}

void MCIM::output_heritability(std::ostream& os) const
{
    for (int t = 0; t < trait_num; ++t) {
        write_trait_line(pop, t, os);
        if (t < static_cast<int>(h2_text.size())) os << h2_text[t];
        if (t < static_cast<int>(var_comp_text.size())) os << var_comp_text[t];
    }
}
