/*
 * Runs the command line from arguments to exit status. run() answers a lone --help or --version
 * itself, lets parse() sort other arguments into options, then prints the summary or calls
 * tabulate(). tabulate() reads the map first, since the genome axis and the check of the result
 * file rest on it, then the optional companion, data file and record, and refuses files whose
 * traits differ. The finished tables are held in memory as name and text, and write_tables() puts
 * them in place as one set. Failures travel as exceptions up to run(), which prints the message
 * and returns failure_status.
 */
#include "tools/tables/tables_cli.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "driver/settings.h"
#include "hv_version.h"
#include "input/data.h"
#include "input/data_embryo.h"
#include "input/map_reader.h"
#include "input/population_loader.h"
#include "tools/plot/genome_axis.h"
#include "tools/plot/map_check.h"
#include "tools/plot/result_reader.h"
#include "mapping/result_record.h"
#include "tools/import/staged_files.h"
#include "tools/tables/record_tables.h"
#include "tools/tables/tables.h"

namespace fs = std::filesystem;

namespace TablesCli {

const char* const usage_line =
    "Usage: harrowvine-tables [--data DATA] [--settings CONF] MAP RESULT [OUTDIR]\n"
    "       harrowvine-tables --summary RESULT\n";

// The list of tables is plain text, not built from Tables::all() or RecordColumns::tables(), so a
// new table has to be added here by hand.
const char* const help_text =
    "Usage: harrowvine-tables [--data DATA] [--settings CONF] MAP RESULT [OUTDIR]\n"
    "       harrowvine-tables --summary RESULT\n"
    "       harrowvine-tables --help | --version\n"
    "Writes the results of a harrowvine-seed run as tab-separated tables for R,\n"
    "Python or a spreadsheet.\n"
    "\n"
    "MAP is the map file of the run, RESULT its result file; RESULT.h2.txt and\n"
    "RESULT.pred.txt are read too when they are there. The tables go into OUTDIR (created when missing;\n"
    "default: the current directory), each when the files hold what it is made\n"
    "from:\n"
    "  qtl_effects.tsv          one row per QTL and effect (always written)\n"
    "  epistasis_effects.tsv    one row per epistatic pair and effect\n"
    "  profile.tsv              the F profile of the genome scan\n"
    "  selection.tsv            the F value of every candidate interval\n"
    "  pair_selection.tsv       the F value of every candidate interval pair\n"
    "  scan2d.tsv               the cells of the two-dimensional scan\n"
    "  heritability.tsv         the heritability of every effect (RESULT.h2.txt)\n"
    "  variance_components.tsv  the variance summary of every trait (RESULT.h2.txt)\n"
    "  predictions.tsv          superior genotypes and best crosses (RESULT.pred.txt)\n"
    "Each table has one header line; rows are in genome order; a missing value\n"
    "is NA; logical cells are TRUE or FALSE.\n"
    "When the run left its record RESULT.record beside the result file, the\n"
    "numbers come from there at full precision (shortest text that reads back\n"
    "to the same double), with exact p-values, -log10 p, standard errors in every\n"
    "analysis, percent variance explained and LOD; qtl_effects.tsv,\n"
    "epistasis_effects.tsv and profile.tsv are then made from it, and it adds\n"
    "  qtl.tsv                  one row per QTL: place, intervals, F, LOD, PVE\n"
    "  pairs.tsv                one row per epistatic pair\n"
    "  thresholds.tsv           critical F and LOD at 10 %, 5 % and 1 %\n"
    "  traits.tsv               one row per trait: analysis, critical value, V(P)\n"
    "  model_variances.tsv      the variance components of the effect model\n"
    "Results made before the record have their numbers copied as the result\n"
    "file prints them. The columns are described in harrowvine-tables(1).\n"
    "The names of the files written are printed, one per line.\n"
    "\n"
    "  --data DATA      the data file of the run: its _Mode fills the mode column\n"
    "                   (embryo or endosperm); without it the column is NA\n"
    "  --settings CONF  the settings file of the run: its _SL_effect decides the\n"
    "                   significant column; default: the run's level kept in\n"
    "                   the record, else harrowvine.conf beside RESULT, else\n"
    "                   the default level 0.05\n"
    "  --summary        print the summary of the run (the QTL found, their\n"
    "                   largest effects, the files) from RESULT.record\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "\n"
    "Exit status: 0 on success, 2 for wrong arguments, 255 when a file cannot\n"
    "be read or written, is malformed, or does not fit the map.\n";

namespace {

// An empty data or settings means the option was not given; parse() refuses an empty value, so the
// two cases cannot be confused. files holds the other arguments in order: map, result and perhaps
// the output directory, or the result alone with --summary.
struct options {
    std::string data, settings;
    std::vector<std::string> files;
    bool summary = false;
};

// Every table file the program can write, whatever the result holds.
std::vector<std::string> all_table_names() {
    std::vector<std::string> names;
    for (const Tables::table_kind& k : Tables::all()) names.push_back(k.file_name);
    // A record table may bear the name of a table made from the result file, so a name already in
    // the list is passed over.
    for (const std::string& n : RecordColumns::tables())
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    return names;
}

// Puts the tables into `dir` all or none (staged_files.h): a table of an
// earlier run that this result does not have goes in the same step, with a
// note on `err`; the names written are listed on `out`.
void write_tables(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& files, std::ostream& out,
                  std::ostream& err) {
    staged::file_set set;
    try {
        for (const auto& f : files) set.add((dir / f.first).string(), f.second);
        // Only names the program itself can write are candidates for removal; other files in the
        // directory are not touched. A name of this result is skipped, or the same path would be
        // both added and removed in one commit.
        for (const std::string& name : all_table_names()) {
            const bool written =
                std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.first == name; });
            if (!written) set.remove_with_commit((dir / name).string());
        }
        for (const std::string& gone : set.commit())
            err << "harrowvine-tables: removed \"" << gone << "\" of an earlier run, which this result does not have\n";
    } catch (const staged::file_error& e) {
        // Rethrown as a std::string, one of the types run() catches, with the file and the reason
        // in the message.
        throw "Can not write the file \"" + e.file() + "\" (" + e.reason() + "); no table is written!";
    }
    // Listed only after the commit has succeeded, so a failed run names no file on the output.
    for (const auto& f : files) out << (dir / f.first).string() << '\n';
}

// The run's _SL_effect: from --settings, else from harrowvine.conf beside the
// result file, else the default (with a note on `err`).
double effect_level(const options& o, const std::string& result_name, std::ostream& err) {
    // Starts out with the default settings, so a settings file that does not set _SL_effect leaves
    // the default level in force.
    settings s;
    std::string name = o.settings;
    if (name.empty()) {
        // For a bare name such as "result.txt" the parent path is empty, and the settings file is
        // then looked for in the current directory.
        const fs::path beside = fs::path(result_name).parent_path() / settings_file_name;
        if (fs::is_regular_file(beside)) name = beside.string();
    }
    if (name.empty()) {
        err << "harrowvine-tables: no settings file beside the result file; the significant column uses the "
               "default _SL_effect "
            << s._SL_effect << " (give the run's settings file with --settings)\n";
        return s._SL_effect;
    }
    std::ifstream f(name);
    if (!f) throw "Can not open the settings file \"" + name + "\"!";
    try {
        // read_settings() reports a fault as a bare text without the file name, so the name is put
        // in front here.
        read_settings(f, s);
    } catch (const char* msg) {
        throw "The settings file \"" + name + "\": " + msg;
    }
    return s._SL_effect;
}

// The trait names of a file made by the same run as the result file.
template <typename Traits>
void same_traits(const result_file& result, const Traits& traits, const std::string& what, const std::string& name) {
    // The names must agree in number and in order: T1, T2 against T2, T1 is refused. The size is
    // compared first because the loop indexes both lists by i; with unequal sizes it does not run
    // at all.
    bool same = traits.size() == result.traits.size();
    for (std::size_t i = 0; same && i < traits.size(); ++i) same = traits[i] == result.traits[i].name;
    if (!same)
        throw "The " + what + " \"" + name + "\" does not go with the result file \"" + result.file_name +
            "\": their traits differ.";
}

// The data file of the run, read with the map, when it is given.
std::unique_ptr<data> population(const options& o, const std::string& map_name, const result_file& result) {
    // A null pointer stands for "no data file"; offspring_mode() and tabulate() test for it.
    if (o.data.empty()) return nullptr;
    std::unique_ptr<data> pop = load_population(map_name, o.data);
    same_traits(result, pop->trait_names, "data file", o.data);
    return pop;
}

// The offspring tissue of the run: the population class the program chose
// from the data file's _Mode.
std::string offspring_mode(const data* pop) {
    if (!pop) return Tsv::na;
    // Whatever population is not a data_embryo counts as endosperm, so a further population class
    // would need its own case here.
    return dynamic_cast<const data_embryo*>(pop) ? "embryo" : "endosperm";
}

// Expects two or three entries in o.files, which parse() has made sure of. A file that does not
// fit throws before the output directory is created, so earlier tables stay as they were.
int tabulate(const options& o, std::ostream& out, std::ostream& err) {
    const std::string& map_name = o.files[0];
    const std::string& result_name = o.files[1];
    const std::string out_dir = o.files.size() == 3 ? o.files[2] : ".";

    data map;
    read_map(map_name, map);
    const genome_axis axis(map);
    const result_file result = ResultReader::read_result_file(result_name);
    MapCheck::check_against_map(result, axis, map_name);

    std::unique_ptr<companion_file> companion;
    // The name is appended to the whole result name: "result.txt" gives "result.txt.h2.txt".
    // Without that file the companion stays null and the run goes on.
    const std::string h2_name = result_name + ".h2.txt";
    if (fs::exists(h2_name)) {
        companion = std::make_unique<companion_file>(CompanionReader::read(h2_name));
        std::vector<std::string> names;
        for (const companion_trait& t : companion->traits) names.push_back(t.name);
        same_traits(result, names, "heritability file", h2_name);
    }
    const std::unique_ptr<data> pop = population(o, map_name, result);
    // The record of the run, when it left one: its numbers in full, and its
    // own _SL_effect unless --settings names another.
    std::vector<record_file> record;
    const std::string record_name = record_folder_name(result_name);
    if (fs::is_directory(record_name)) record = read_record(record_name);
    const double record_level = RecordTables::effect_level(record);
    // An explicit --settings wins, then the level in the record, then the search in
    // effect_level(). NaN marks a record without a level. As effect_level() is called only when
    // needed, its note about the default does not appear when the record supplies the level.
    const double level =
        o.settings.empty() && !std::isnan(record_level) ? record_level : effect_level(o, result_name, err);
    // The initialisers follow the order of the members of table_input. The companion goes in as a
    // plain pointer still owned by this function, so it has to outlive the use of `in`.
    table_input in{result,
                   companion.get(),
                   axis,
                   TableInput::marker_names(axis, result, pop.get()),
                   offspring_mode(pop.get()),
                   level,
                   {}};
    // Labels are gathered only when there is more than one environment; otherwise env_labels stays
    // empty. Each trait gets one list with repeats dropped in order of first appearance: E2, E1,
    // E2 becomes E2, E1.
    if (pop && pop->get_env_num() > 1)
        for (int t = 0; t < pop->get_trait_num(); ++t) {
            std::vector<std::string> labels;
            for (const std::string& e : pop->get_env_labels(t))
                if (std::find(labels.begin(), labels.end(), e) == labels.end()) labels.push_back(e);
            in.env_labels.push_back(labels);
        }

    // Every table is made before any file is written.
    std::vector<std::pair<std::string, std::string>> files;
    // present() is asked first, so a writer is called only when the input holds what its table is
    // made from.
    for (const Tables::table_kind& k : Tables::all())
        if (k.present(in)) files.emplace_back(k.file_name, k.write(in).text());
    // A table from the record replaces the text of the table of the same name and keeps its place
    // in the list; one with a new name goes to the end. This has to follow the loop above, which
    // fills the list being searched.
    if (!record.empty()) {
        for (auto& table : RecordTables::tables(record, in.mode, level)) {
            auto same = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == table.first; });
            if (same != files.end())
                same->second = std::move(table.second);
            else
                files.push_back(std::move(table));
        }
    }

    std::error_code ec;
    // The error code keeps this call from throwing. Success is judged by the next line instead,
    // which also accepts a directory that was there before.
    fs::create_directories(out_dir, ec);
    if (!fs::is_directory(out_dir)) throw "Can not create the output directory \"" + out_dir + "\"!";
    write_tables(fs::path(out_dir), files, out, err);
    return 0;
}

// Parses the arguments into `o`; returns an empty text or the usage fault.
std::string parse(const std::vector<std::string>& args, options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string* target = nullptr;
        std::string name = a, value;
        const std::size_t eq = a.find('=');
        // Splits "--name=value" at the first equals sign, so "--data=a=b.txt" gives the value
        // "a=b.txt". Other arguments keep their whole text as the name.
        if (a.size() > 2 && a[0] == '-' && a[1] == '-' && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        // Compares the whole argument, so "--summary=x" is not taken for this flag and ends as an
        // unknown option.
        if (a == "--summary") {
            o.summary = true;
            continue;
        }
        if (name == "--data") target = &o.data;
        if (name == "--settings") target = &o.settings;
        if (target) {
            // Without an equals sign the value is the next argument, whatever it looks like, and
            // advancing i keeps it from being parsed again. When an option is repeated, the last
            // value stands.
            if (eq == std::string::npos || name == a) {
                if (i + 1 >= args.size()) return "\"" + a + "\" needs a file name";
                value = args[++i];
            }
            // Catches "--data=" as well as an empty next argument; stored, it would pass for an
            // option that was not given.
            if (value.empty()) return "\"" + name + "\" needs a file name";
            *target = value;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is only one character long and is therefore taken as a file name.
            return "unknown option \"" + a + "\"";
        } else {
            o.files.push_back(a);
        }
    }
    // The counts are checked after the loop because options may stand before, between or after the
    // file names.
    if (o.summary) return o.files.size() == 1 ? "" : "--summary takes the result file alone";
    if (o.files.size() < 2) return "a map file and a result file are needed";
    if (o.files.size() > 3) return "too many arguments";
    return "";
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Honoured only as the sole argument; together with others, --help reaches parse() and is
    // reported as an unknown option.
    if (args.size() == 1 && args[0] == "--help") {
        out << help_text;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "harrowvine-tables " << hv_version << "\n";
        return 0;
    }
    options o;
    // An empty text means no fault. Usage faults are settled here, before any file is opened, and
    // have their own exit status.
    const std::string fault = parse(args, o);
    if (!fault.empty()) {
        err << "harrowvine-tables: " << fault << "\n" << usage_line;
        return usage_status;
    }
    // The code and its readers throw plain texts as well as exception objects, so three handlers
    // are needed: a bare literal arrives as const char*, a composed message as std::string, and
    // library errors as std::exception. Each leads to the one return below.
    try {
        if (o.summary) {
            const std::string folder = record_folder_name(o.files[0]);
            if (!fs::is_directory(folder))
                throw "The result \"" + o.files[0] + "\" has no record \"" + folder +
                    "\" (a run of an earlier version); the summary is made from the record.";
            out << record_summary(read_record(folder), o.files[0]);
            return 0;
        }
        return tabulate(o, out, err);
    } catch (const char* msg) {
        err << "harrowvine-tables: " << msg << '\n';
    } catch (const std::string& msg) {
        err << "harrowvine-tables: " << msg << '\n';
    } catch (const std::exception& e) {
        err << "harrowvine-tables: " << e.what() << '\n';
    }
    return failure_status;
}

}  // namespace TablesCli
