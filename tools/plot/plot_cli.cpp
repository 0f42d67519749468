#include "tools/plot/plot_cli.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "hv_version.h"
#include "input/data.h"
#include "input/map_reader.h"
#include "tools/plot/genome_axis.h"
#include "tools/plot/heat_specs.h"
#include "tools/plot/map_check.h"
#include "tools/plot/profile_plot.h"
#include "tools/plot/result_reader.h"
#include "tools/plot/selection_plot.h"

namespace fs = std::filesystem;

namespace PlotCli {

const char* const usage_line = "Usage: harrowvine-plot MAP RESULT [OUTDIR]\n";

const char* const help_text =
    "Usage: harrowvine-plot MAP RESULT [OUTDIR]\n"
    "       harrowvine-plot --help | --version\n"
    "Draws the results of a harrowvine-seed run as SVG pictures.\n"
    "\n"
    "MAP is the map file of the run, RESULT its result file. For every trait\n"
    "the pictures go into OUTDIR (created when missing; default: the current\n"
    "directory), one file for each block the result file holds:\n"
    "  traitN_NAME_profile.svg    F profile of the genome scan (_plot_QTL): the\n"
    "                             chromosomes end to end, the critical value,\n"
    "                             each QTL of _QTL_effect with its support interval\n"
    "  traitN_NAME_selection.svg  F value of every marker interval in the\n"
    "                             cofactor selection, the selected intervals and\n"
    "                             the critical value\n"
    "  traitN_NAME_pairs.svg      F values of the marker interval pairs of the\n"
    "                             interaction selection (epistasis runs)\n"
    "  traitN_NAME_epistasis.svg  heat map of the two-dimensional scan\n"
    "                             (_plot_epistasis) with the pairs of\n"
    "                             _epistasis_effect\n"
    "N is the trait number and NAME the trait name. The plot blocks are in the\n"
    "result file when the setting _show_F_value is 1 (the default).\n"
    "The names of the files written are printed, one per line.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 on success, 2 for wrong arguments, 255 when a file cannot\n"
    "be read or written, is malformed, or does not fit the map.\n";

std::string file_stem(int number, const std::string& name)
{
    std::string s = "trait" + std::to_string(number) + "_";
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        s += keep ? c : '_';
    }
    return s;
}

namespace {

void write_file(const fs::path& path, const std::string& text, std::ostream& out)
{
    {
        std::ofstream f(path, std::ios::out | std::ios::trunc | std::ios::binary);
        if (f) f << text;
        if (f) f.close();
        if (!f) throw "Can not write the file \"" + path.string() + "\"!";
    }
    out << path.string() << '\n';
}

int plot(const std::string& map_name, const std::string& result_name, const std::string& out_dir, std::ostream& out)
{
    data map;
    read_map(map_name, map);
    const genome_axis axis(map);
    const result_file result = ResultReader::read_result_file(result_name);
    MapCheck::check_against_map(result, axis, map_name);

    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (!fs::is_directory(out_dir)) throw "Can not create the output directory \"" + out_dir + "\"!";
    const fs::path dir(out_dir);

    int written = 0;
    for (const trait_result& t : result.traits) {
        const std::string stem = file_stem(t.number, t.name);
        if (t.scan.present) {
            write_file(dir / (stem + "_profile.svg"), ProfilePlot::render(t, axis), out);
            ++written;
        }
        if (t.selection.present) {
            write_file(dir / (stem + "_selection.svg"), SelectionPlot::render(t, axis), out);
            ++written;
        }
        if (t.interaction.present) {
            write_file(dir / (stem + "_pairs.svg"), HeatmapPlot::render(HeatSpec::interval_pairs(t, axis)),
                       out);
            ++written;
        }
        if (t.grid.present) {
            write_file(dir / (stem + "_epistasis.svg"), HeatmapPlot::render(HeatSpec::epistasis(t, axis)),
                       out);
            ++written;
        }
    }
    if (written == 0)
        throw "The result file \"" + result_name +
            "\" holds no block to draw (no \"_plot_QTL\", selection or \"_plot_epistasis\" block); "
            "run harrowvine-seed with \"_show_F_value\" set to 1.";
    return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() == 1 && args[0] == "--help") {
        out << help_text;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "harrowvine-plot " << hv_version << "\n";
        return 0;
    }
    for (const std::string& a : args) {
        if (a.size() > 1 && a[0] == '-') {
            err << "harrowvine-plot: unknown option \"" << a << "\"\n" << usage_line;
            return usage_status;
        }
    }
    if (args.size() < 2 || args.size() > 3) {
        err << "harrowvine-plot: " << (args.size() < 2 ? "a map file and a result file are needed" : "too many arguments")
            << "\n" << usage_line;
        return usage_status;
    }
    try {
        return plot(args[0], args[1], args.size() == 3 ? args[2] : ".", out);
    } catch (const char* msg) {
        err << "harrowvine-plot: " << msg << '\n';
    } catch (const std::string& msg) {
        err << "harrowvine-plot: " << msg << '\n';
    } catch (const std::exception& e) {
        err << "harrowvine-plot: " << e.what() << '\n';
    }
    return failure_status;
}

}  // namespace PlotCli
