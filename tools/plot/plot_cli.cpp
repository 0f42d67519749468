/*
 * Turns the command line of harrowvine-plot into picture files and an exit status. run() answers a
 * lone --help or --version; otherwise parse_options fills the options, and plot() reads the map
 * and the result file, checks one against the other and draws the blocks that are present. Each
 * picture is made in memory and added to a staged file set, which is committed once, after the
 * last picture, and the file names are printed after that. Errors travel as exceptions:
 * usage_fault for wrong arguments, strings or std::exception for the rest, and run() turns them
 * into a message and a status.
 */
#include "tools/plot/plot_cli.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <system_error>

#include "hv_version.h"
#include "input/data.h"
#include "input/data_embryo.h"
#include "input/map_reader.h"
#include "input/population_loader.h"
#include "input/str_func.h"
#include "mapping/record_stats.h"
#include "mapping/result_blocks.h"
#include "mapping/record_summary.h"
#include "tools/import/staged_files.h"
#include "tools/plot/cairo_output.h"
#include "tools/plot/effect_plot.h"
#include "tools/plot/effect_text.h"
#include "tools/plot/genotype_means.h"
#include "tools/plot/overlay_plot.h"
#include "tools/plot/genome_axis.h"
#include "tools/plot/heat_specs.h"
#include "tools/plot/heatmap_plot.h"
#include "tools/plot/map_check.h"
#include "tools/plot/profile_plot.h"
#include "tools/plot/result_reader.h"
#include "tools/plot/selection_plot.h"

namespace fs = std::filesystem;

namespace PlotCli {

const char* const usage_line = "Usage: harrowvine-plot [OPTIONS] MAP RESULT [OUTDIR]\n";

// Written by hand, so it must be kept in step with parse_options (option names, the dpi range) and
// with the file name suffixes in plot().
const char* const help_text =
    "Usage: harrowvine-plot [OPTIONS] MAP RESULT [OUTDIR]\n"
    "       harrowvine-plot --help | --version\n"
    "Draws the results of a harrowvine-seed run as SVG, PDF or PNG pictures.\n"
    "\n"
    "MAP is the map file of the run, RESULT its result file. For every trait\n"
    "the pictures go into OUTDIR (created when missing; default: the current\n"
    "directory), one file for each block the result file holds:\n"
    "  traitN_NAME_profile.svg    F profile of the genome scan (_plot_QTL): the\n"
    "                             chromosomes end to end, the critical value,\n"
    "                             each QTL of _QTL_effect with its support interval,\n"
    "                             labelled chr@cM (Ch3@47.0)\n"
    "  traitN_NAME_selection.svg  F value of every marker interval in the\n"
    "                             cofactor selection, the selected intervals and\n"
    "                             the critical value\n"
    "  traitN_NAME_pairs.svg      F values of the marker interval pairs of the\n"
    "                             interaction selection (epistasis runs)\n"
    "  traitN_NAME_epistasis.svg  heat map of the two-dimensional scan\n"
    "                             (_plot_epistasis) over the genome with the pairs\n"
    "                             of _epistasis_effect; grey was not scanned\n"
    "  traitN_NAME_environments.svg  with several environments: each QTL's\n"
    "                             effects in every environment (main effect plus\n"
    "                             interaction) as a dot chart\n"
    "  traitN_NAME_effects_QTL.svg  with --data: for the QTL labelled QTL (e.g.\n"
    "                             1-5), the trait's mean and standard error by\n"
    "                             maternal and by offspring genotype at the\n"
    "                             marker nearest to it; one line per environment\n"
    "  overlay_profile.svg        with --overlay: the F profiles of the traits on\n"
    "                             one axis, each as F / its critical F\n"
    "N is the trait number and NAME the trait name. The plot blocks are in the\n"
    "result file when the setting _show_F_value is 1 (the default).\n"
    "The names of the files written are printed, one per line.\n"
    "\n"
    "Options (a value follows as the next argument or after \"=\"):\n"
    "  --format F     svg (default), pdf or png; every picture gets the same\n"
    "                 name with that extension\n"
    "  --dpi N        pixels per inch of a PNG (default 300; 30 to 1200)\n"
    "  --no-title     no title lines in the pictures (for a caption instead)\n"
    "  --chr LIST     only these chromosomes (names or numbers from 1,\n"
    "                 separated by commas), at a scale that fills the picture\n"
    "  --traits LIST  only these traits (names or numbers from 1)\n"
    "  --overlay      also draw overlay_profile.svg\n"
    "  --data DATA    the data file of the run: draw the effect plots, and name\n"
    "                 the environments by its labels\n"
    "  --lod          the profile as LOD scores, from the record RESULT.record\n"
    "  --levels       also the critical values at the 10 % and 1 % levels in\n"
    "                 the profile (and 5 % where the run used another), from\n"
    "                 the record\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "Exit status: 0 on success, 2 for wrong arguments, 255 when a file cannot\n"
    "be read or written, is malformed, or does not fit the map.\n";

// Works byte by byte on ASCII ranges, so the result does not depend on the locale; a letter of two
// bytes in UTF-8 becomes "__". Trait 2 named "Seed wt (g)" gives "trait2_Seed_wt__g_". A slash is
// replaced too, which keeps the name a single path part, and the number keeps stems apart when two
// names turn into the same text.
std::string file_stem(int number, const std::string& name) {
    std::string s = "trait" + std::to_string(number) + "_";
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        s += keep ? c : '_';
    }
    return s;
}

namespace {

// Does not return, so code after a call can take the argument as good.
[[noreturn]] void usage_error(const std::string& message) { throw usage_fault{message}; }

// The pictures of one run: each made in memory and written under a
// temporary name beside its final name, all put in place together at the
// end (staged_files.h), so a run that fails half way replaces no picture of
// an earlier one.
struct picture_files {
    staged::file_set set;
    // The final paths in the order the pictures were added, for the list printed after the commit.
    std::vector<std::string> names;
};

// A folder made for the pictures; removed again, when it is still empty, by
// a run that ends without putting its pictures in place.
class made_folder {
public:
    // made_ must be set before create_directories runs, or a new folder would look like an old
    // one. A failure to create is not reported here; plot() tests for the folder right after.
    explicit made_folder(const std::string& path) : path_(path), made_(!fs::exists(path)) {
        std::error_code ec;
        fs::create_directories(path, ec);
    }
    // A copy would try to remove the same folder a second time.
    made_folder(const made_folder&) = delete;
    made_folder& operator=(const made_folder&) = delete;
    ~made_folder() {
        // A folder that was there before the run stays, even when it is empty.
        if (!made_ || kept_) return;
        std::error_code ec;
        fs::remove(path_, ec);  // only an empty folder goes
    }
    // To be called once the pictures are in place.
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool made_;
    bool kept_ = false;
};

// Adds `pic` as `stem` with the extension of the chosen format.
void write_picture(const options& opt, const fs::path& dir, const std::string& stem, const picture& pic,
                   picture_files& files) {
    // parse_options lets through svg, pdf and png only, so the format can serve as the extension,
    // and the last branch below means svg.
    const fs::path path = dir / (stem + "." + opt.format);
    std::string bytes;
    if (opt.format == "pdf")
        bytes = CairoOutput::pdf_bytes(pic);
    else if (opt.format == "png")
        bytes = CairoOutput::png_bytes(pic, opt.dpi);
    else
        bytes = pic.svg;
    // Turned into a std::string, one of the types run() prints, with the file and the reason in
    // the message.
    try {
        files.set.add(path.string(), bytes);
    } catch (const staged::file_error& e) {
        throw "Can not write the file \"" + e.file() + "\" (" + e.reason() + "); no picture is written!";
    }
    // Reached only when the set has accepted the file, so the list names no picture that failed.
    files.names.push_back(path.string());
}

// The comma added at the end flushes the last part. Empty parts vanish and spaces are dropped
// wherever they stand: "1, 3,,X" gives 1, 3 and X. A list of nothing but commas and spaces gives
// no parts, which parse_options refuses for --chr and --traits.
std::vector<std::string> split_list(const std::string& list) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : list + ",") {
        if (c == ',') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else if (c != ' ') {
            cur += c;
        }
    }
    return parts;
}

// Takes digits only, so a sign or a decimal point fails. At most six digits are let through, which
// keeps std::stoi from overflowing. `v` is left alone when the answer is false.
bool whole_number(const std::string& s, int& v) {
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    v = std::stoi(s);
    return true;
}

// The chromosomes of --chr: names as in the map (any case) or numbers from 1.
std::vector<bool> chosen_chromosomes(const std::string& list, const genome_axis& axis) {
    // One flag per chromosome of the map, so the order of the list and repeated entries make no
    // difference.
    std::vector<bool> keep(axis.chr_num(), false);
    for (const std::string& part : split_list(list)) {
        int found = -1;
        for (int c = 0; c < axis.chr_num() && found < 0; ++c)
            if (StrFunc::equal_nocase(axis.chr_name(c), part)) found = c;
        int n = 0;
        // A number counts only when no name matched. If the map's chromosomes are named "2" and
        // "1" in that order, "1" picks the second one, by its name.
        if (found < 0 && whole_number(part, n) && n >= 1 && n <= axis.chr_num()) found = n - 1;
        if (found < 0) throw "The map has no chromosome \"" + part + "\" (--chr)!";
        keep[found] = true;
    }
    if (std::none_of(keep.begin(), keep.end(), [](bool b) { return b; }))
        throw std::string("--chr names no chromosome!");
    return keep;
}

// The traits of --traits: numbers from 1 or names (any case); every trait
// when the list is empty.
std::vector<const trait_result*> chosen_traits(const std::string& list, const result_file& result) {
    // The pointers lead into result.traits, so `result` must outlive them and its vector must not
    // change. plot() also derives a trait's index from them.
    std::vector<const trait_result*> out;
    if (list.empty()) {
        for (const trait_result& t : result.traits) out.push_back(&t);
        return out;
    }
    // Flags again, so the traits come out in the order of the result file: "3,1" gives 1 and then
    // 3.
    std::vector<bool> keep(result.traits.size(), false);
    for (const std::string& part : split_list(list)) {
        int found = -1;
        for (std::size_t k = 0; k < result.traits.size() && found < 0; ++k)
            if (StrFunc::equal_nocase(result.traits[k].name, part)) found = static_cast<int>(k);
        int n = 0;
        // As with --chr, a name goes before a number, and numbers count from 1.
        if (found < 0 && whole_number(part, n) && n >= 1 && n <= static_cast<int>(result.traits.size())) found = n - 1;
        if (found < 0) throw "The result file has no trait \"" + part + "\" (--traits)!";
        keep[found] = true;
    }
    for (std::size_t k = 0; k < keep.size(); ++k)
        if (keep[k]) out.push_back(&result.traits[k]);
    if (out.empty()) throw std::string("--traits names no trait!");
    return out;
}

// The population of --data, which must hold the traits of the result file
// under the same names.
std::unique_ptr<data> load_data(const options& opt, const result_file& result) {
    std::unique_ptr<data> pop = load_population(opt.map, opt.data);
    const int n = pop->get_trait_num();
    const std::string head = "The data file \"" + opt.data + "\" does not fit the result file \"" + opt.result + "\": ";
    // Compares with all traits of the result file, not just those chosen by --traits, because
    // t.number is used as the index into the data file's traits.
    if (n != static_cast<int>(result.traits.size()))
        throw head + "it has " + std::to_string(n) + (n == 1 ? " trait" : " traits") + ", the result file " +
            std::to_string(result.traits.size()) + ".";
    // Here the names must agree exactly, whereas --traits ignores case.
    for (const trait_result& t : result.traits)
        if (pop->get_trait_name(t.number - 1) != t.name)
            throw head + "trait " + std::to_string(t.number) + " is \"" + pop->get_trait_name(t.number - 1) +
                "\" there and \"" + t.name + "\" in the result file.";
    return pop;
}

// What the record of the run gives a profile picture, per trait of the
// result file in its order.
struct record_scan {
    // In the order of scan_block::F, which these values replace in plot().
    std::vector<double> lod;  // per scan position
    double critical_lod = 0;
    // Label and value, in the form plot_style::levels takes; one list for each unit the profile
    // can be drawn in.
    std::vector<std::pair<std::string, double>> levels_F, levels_lod;  // the other levels
};

// Joins three tables of the record to the result file: traits by row position, then profile and
// thresholds by the text in their "trait" column.
std::vector<record_scan> read_record_scans(const options& opt, const result_file& result) {
    const std::string folder = record_folder_name(opt.result);
    if (!fs::is_directory(folder))
        throw "--lod and --levels need the record \"" + folder +
            "\" of the run (results of earlier versions have none)!";
    const std::vector<record_file> record = read_record(folder);
    // A table whose file is not in the record stays empty. Without traits.tsv the row count below
    // does not match; without profile.tsv the LOD is computed from F; without thresholds.tsv there
    // are no further levels.
    record_table traits, profile, thresholds;
    for (const record_file& f : record) {
        if (f.name == "traits.tsv") traits = parse_record_table(f.text);
        if (f.name == "profile.tsv") profile = parse_record_table(f.text);
        if (f.name == "thresholds.tsv") thresholds = parse_record_table(f.text);
    }
    // A column the table lacks, or a row that is too short, reads as "NA" instead of going out of
    // range.
    const auto at = [](const record_table& t, const std::vector<std::string>& row, const char* name) {
        const int c = t.column(name);
        return c >= 0 && c < static_cast<int>(row.size()) ? row[c] : std::string("NA");
    };
    // strtod finds no number in "NA" and returns 0, so a missing value counts as 0 in what
    // follows.
    const auto number = [](const std::string& s) { return std::strtod(s.c_str(), nullptr); };
    // Row k is taken for trait k, so the counts must agree first; the names are then compared row
    // by row.
    if (traits.rows.size() != result.traits.size())
        throw "The record \"" + folder + "\" does not go with the result file \"" + opt.result + "\"!";
    std::vector<record_scan> out(result.traits.size());
    for (std::size_t k = 0; k < result.traits.size(); ++k) {
        const std::vector<std::string>& row = traits.rows[k];
        if (at(traits, row, "trait_name") != result.traits[k].name)
            throw "The record \"" + folder + "\" does not go with the result file \"" + opt.result + "\"!";
        // Kept as text, since it is just compared with the same column of the other tables.
        const std::string trait = at(traits, row, "trait");
        const int n = std::atoi(at(traits, row, "observations").c_str());
        const double df1 = number(at(traits, row, "scan_df1"));
        const double df2 = number(at(traits, row, "scan_df2"));
        record_scan& s = out[k];
        s.critical_lod = number(at(traits, row, "critical_lod"));
        // Rows are taken as they come, so they must stand in the order of the scan positions.
        for (const std::vector<std::string>& p : profile.rows)
            if (at(profile, p, "trait") == trait) s.lod.push_back(number(at(profile, p, "lod")));
        // A profile of another length (it should not be): the LOD from the
        // result file's F.
        const scan_block& scan = result.traits[k].scan;
        // The lengths must match, because plot() puts these values in place of scan.F, one for one
        // with the scan positions.
        if (s.lod.size() != scan.F.size()) {
            s.lod.clear();
            for (double F : scan.F) s.lod.push_back(RecordStats::lod_of_F(F, df1, df2, n));
        }
        for (const std::vector<std::string>& t : thresholds.rows) {
            // Other scans have thresholds in this table too; the profile shows the one-dimensional
            // one.
            if (at(thresholds, t, "trait") != trait || at(thresholds, t, "scan") != "1D") continue;
            if (at(thresholds, t, "used_by_run") == "TRUE") continue;  // the critical value itself
            // An alpha of 0.1 gives "10 % level".
            const std::string label = EffectText::fixed(100 * number(at(thresholds, t, "alpha")), 0) + " % level";
            // Both lists are filled side by side, and plot() picks the one in the unit of the
            // curve.
            s.levels_F.emplace_back(label, number(at(thresholds, t, "critical_F")));
            s.levels_lod.emplace_back(label, number(at(thresholds, t, "critical_lod")));
        }
    }
    return out;
}

// Reads and checks the input, draws into memory and commits at the end. The map, the result file,
// --chr and --traits are checked before the output folder is made; the data file and the record
// are read after it, and a failure there leaves the clean-up to made_folder.
int plot(const options& opt, std::ostream& out) {
    data map;
    read_map(opt.map, map);
    const genome_axis full(map);
    const result_file result = ResultReader::read_result_file(opt.result);
    MapCheck::check_against_map(result, full, opt.map);
    // `full` keeps the numbering of the map for checks and names, while `axis` holds what is
    // drawn.
    const genome_axis axis = opt.chromosomes.empty() ? full : full.only(chosen_chromosomes(opt.chromosomes, full));
    const std::vector<const trait_result*> traits = chosen_traits(opt.traits, result);

    // Declared before `files` and so destroyed after it: whatever the file set clears away goes
    // before the removal of the folder is tried.
    made_folder folder(opt.out_dir);
    // Catches both a folder that could not be made and a path that is an ordinary file.
    if (!fs::is_directory(opt.out_dir)) throw "Can not create the output directory \"" + opt.out_dir + "\"!";
    const fs::path dir(opt.out_dir);
    picture_files files;
    plot_style style;
    style.titles = opt.titles;
    // Null without --data; the effect plots further down are then skipped.
    const std::unique_ptr<data> pop = opt.data.empty() ? nullptr : load_data(opt, result);
    // Names come from the full map even with --chr, because a locus carries its chromosome's
    // number in the map, not its place among those shown.
    for (int c = 0; c < full.chr_num(); ++c) style.chromosome_names.push_back(full.chr_name(c));
    // With a single environment the style keeps its default numbering.
    if (pop && pop->get_env_num() > 1) style.environment_labels = pop->env_levels;
    // The loader makes a data_embryo unless the mode is the endosperm's.
    const bool endosperm = pop && dynamic_cast<const data_embryo*>(pop.get()) == nullptr;

    // Counts pictures over all traits, to tell a result file with nothing to draw at the end.
    int written = 0;
    const std::vector<record_scan> record =
        opt.lod || opt.levels ? read_record_scans(opt, result) : std::vector<record_scan>();
    // The record list covers all traits of the result file, so it is indexed by tp -
    // result.traits.data(), not by the position in this loop: with --traits 3 the first pass uses
    // record[2].
    for (const trait_result* tp : traits) {
        const trait_result& t = *tp;
        const std::string stem = file_stem(t.number, t.name);
        if (t.scan.present) {
            if (record.empty()) {
                write_picture(opt, dir, stem + "_profile", ProfilePlot::draw(t, axis, style), files);
            } else {
                // The record's LOD scores or levels for this trait.
                const record_scan& r = record[static_cast<std::size_t>(tp - result.traits.data())];
                // Changed as a copy: the other pictures and the overlay still need the F values
                // and the critical F of `t`.
                trait_result shown = t;
                plot_style profile_style = style;
                profile_style.lod = opt.lod;
                // The levels must be in the unit of the curve; --levels without --lod leaves the
                // profile in F.
                if (opt.levels) profile_style.levels = opt.lod ? r.levels_lod : r.levels_F;
                if (opt.lod) {
                    // Curve and critical value are replaced together, or the threshold line would
                    // be in another unit than the curve.
                    shown.scan.F = r.lod;
                    shown.scan.critical = r.critical_lod;
                    shown.peaks_1d.present = false;  // their F only
                }
                write_picture(opt, dir, stem + "_profile", ProfilePlot::draw(shown, axis, profile_style), files);
            }
            ++written;
        }
        if (t.selection.present) {
            write_picture(opt, dir, stem + "_selection", SelectionPlot::draw(t, axis, style), files);
            ++written;
        }
        if (t.interaction.present) {
            write_picture(opt, dir, stem + "_pairs", HeatmapPlot::draw(HeatSpec::interval_pairs(t, axis), style),
                          files);
            ++written;
        }
        if (t.grid.present) {
            write_picture(opt, dir, stem + "_epistasis", HeatmapPlot::draw(HeatSpec::epistasis(t, axis), style), files);
            ++written;
        }
        if (EffectPlot::has_environment_effects(t)) {
            write_picture(opt, dir, stem + "_environments", EffectPlot::draw_environments(t, style), files);
            ++written;
        }
        // The pictures below need the genotypes and trait values of the data file.
        if (!pop) continue;
        // Starts afresh for each trait, whose stem already keeps its files apart from those of the
        // others.
        std::map<std::string, int> seen;
        for (const effect_row& row : t.qtl_effects.rows) {
            const locus_head& q = row.loci[0];
            // q.chr counts from 1 and the axis from 0. A QTL on a chromosome left out by --chr
            // gets no picture.
            if (!axis.shown(q.chr - 1)) continue;
            // The means are grouped by the genotype at a marker, so the QTL's position is first
            // replaced by the nearest one.
            const int marker = GenotypeMeans::nearest_marker(*pop, q.chr - 1, q.position);
            const genotype_means means = GenotypeMeans::at_marker(*pop, t.number - 1, q.chr - 1, marker, endosperm);
            // The label from its numbers (checked against the map); a second
            // QTL in the same interval gets "_2", and so on.
            std::string label = std::to_string(q.chr) + "-" + std::to_string(q.interval_on_chr);
            // A new label starts at 0 in the map, so its first QTL counts as 1 and gets no suffix.
            // The key is the bare label, since the suffix is added after the lookup. Without it,
            // two pictures would share one file name.
            const int nth = ++seen[label];
            if (nth > 1) label += "_" + std::to_string(nth);
            write_picture(opt, dir, stem + "_effects_" + label,
                          EffectPlot::draw(t, q, pop->get_pos(q.chr - 1, marker), means, style), files);
            ++written;
        }
    }
    if (opt.overlay) {
        // Each curve is divided by its critical F, so a trait without one above 0 is left out; it
        // is an error only when none remains. The overlay stays in F even with --lod.
        std::vector<const trait_result*> scanned;
        for (const trait_result* t : traits)
            if (t->scan.present && t->scan.critical > 0) scanned.push_back(t);
        if (scanned.empty())
            throw "No trait of the result file \"" + opt.result + "\" has a \"" + ResultBlocks::plot_qtl +
                "\" block with a critical F above 0 to overlay.";
        write_picture(opt, dir, "overlay_profile", OverlayPlot::draw(scanned, axis, style), files);
        ++written;
    }
    // Thrown before the commit, so a folder made for this run is removed again.
    if (written == 0)
        throw "The result file \"" + opt.result + "\" holds no block to draw (no \"" + ResultBlocks::plot_qtl +
            "\", selection or \"" + ResultBlocks::plot_epistasis +
            "\" block); "
            "run harrowvine-seed with \"_show_F_value\" set to 1.";
    try {
        // Up to here no final file name has been touched.
        files.set.commit();
    } catch (const staged::file_error& e) {
        throw "Can not write the file \"" + e.file() + "\" (" + e.reason() + "); no picture is written!";
    }
    // Must come after the commit: a commit that throws should still let an empty new folder go.
    folder.keep();
    // Printed last, so a run that fails lists no files on `out`.
    for (const std::string& name : files.names) out << name << '\n';
    return 0;
}

}  // namespace

// Walks the arguments once. Options and file names may be mixed, and what depends on several
// arguments is checked after the loop.
options parse_options(const std::vector<std::string>& args) {
    options opt;
    std::vector<std::string> files;
    // Tells an explicit --dpi from the default, so that only the former is refused for svg and
    // pdf.
    bool dpi_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], value;
        // Only arguments that begin with "--" are split, at the first "=": "--data=a=b" gives the
        // value "a=b", and a file named "a=b.map" stays whole.
        const bool has_value = a.rfind("--", 0) == 0 && a.find('=') != std::string::npos;
        if (has_value) {
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
        }
        // The value after "=", or else the next argument, which is used up by moving i on. That
        // argument is taken as it stands, even when it begins with "-". An option must call this
        // once, or it would swallow a second argument.
        auto take = [&]() {
            if (has_value) return value;
            if (i + 1 >= args.size()) usage_error("option " + a + " needs a value");
            return args[++i];
        };
        if (a == "--format") {
            opt.format = take();
            if (opt.format != "svg" && opt.format != "pdf" && opt.format != "png")
                usage_error("--format must be svg, pdf or png, not \"" + opt.format + "\"");
        } else if (a == "--dpi") {
            const std::string v = take();
            int n = 0;
            // 1200 dpi makes a picture of some 14000 x 7000 pixels already.
            if (!whole_number(v, n) || n < 30 || n > 1200)
                usage_error("--dpi must be a whole number from 30 to 1200, not \"" + v + "\"");
            opt.dpi = n;
            dpi_given = true;
        } else if (a == "--no-title" && !has_value) {
            // A switch takes no value: "--no-title=1" fails the test above and ends as an unknown
            // option. The same holds for --overlay, --lod and --levels.
            opt.titles = false;
        } else if (a == "--overlay" && !has_value) {
            opt.overlay = true;
        } else if (a == "--lod" && !has_value) {
            opt.lod = true;
        } else if (a == "--levels" && !has_value) {
            opt.levels = true;
        } else if (a == "--chr") {
            opt.chromosomes = take();
            // An empty string would otherwise mean "not given" in plot(), and the option would be
            // ignored without a word.
            if (split_list(opt.chromosomes).empty()) usage_error("--chr needs a list of chromosomes");
        } else if (a == "--traits") {
            opt.traits = take();
            if (split_list(opt.traits).empty()) usage_error("--traits needs a list of traits");
        } else if (a == "--data") {
            opt.data = take();
            if (opt.data.empty()) usage_error("--data needs a data file");
        } else if (a.size() > 1 && a[0] == '-') {
            // Shows the argument as typed, with any "=value". A lone "-" has one character and
            // counts as a file name.
            usage_error("unknown option \"" + args[i] + "\"");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() < 2) usage_error("a map file and a result file are needed");
    if (files.size() > 3) usage_error("too many arguments");
    // Checked after the loop, so that "--dpi 600 --format png" works in either order.
    if (dpi_given && opt.format != "png") usage_error("--dpi goes with --format png");
    opt.map = files[0];
    opt.result = files[1];
    // Without a third name, out_dir keeps the default it has in `options`.
    if (files.size() == 3) opt.out_dir = files[2];
    return opt;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Recognised as the sole argument; beside others, --help and --version reach parse_options,
    // which does not know them.
    if (args.size() == 1 && args[0] == "--help") {
        out << help_text;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "harrowvine-plot " << hv_version << "\n";
        return 0;
    }
    options opt;
    // A try block of its own, so that wrong arguments get the usage line and a status different
    // from that of a failed run.
    try {
        opt = parse_options(args);
    } catch (const usage_fault& f) {
        err << "harrowvine-plot: " << f.message << "\n" << usage_line;
        return usage_status;
    }
    try {
        // A success returns from here; the handlers below print their message and fall through to
        // failure_status. Both string types are caught because they are not derived from
        // std::exception.
        return plot(opt, out);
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
