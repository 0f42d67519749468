#include "driver/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "driver/near_names.h"
#include "input/str_func.h"

namespace {

// One key of the settings file: the field it fills (a double or an int field),
// the accepted closed range, whether 0 is accepted besides that range, and the
// message thrown for a bad value.
struct key_rule {
    const char* key;
    double settings::*real;
    int settings::*whole;
    double low;
    double high;
    bool zero_too;
    const char* message;
};

const key_rule key_rules[] = {
    {"_SL_filter_marker", &settings::_SL_filter_marker, nullptr, 1e-8, 0.1, false,
     "Invalid option after \"_SL_filter_marker\" in the config file!"},
    {"_grouping_criteria", nullptr, &settings::_grouping_criteria, 0, 1, false,
     "Invalid option after \"_grouping_criteria\" in the config file!"},
    {"_SL_grouping", &settings::_SL_grouping, nullptr, 1e-8, 0.1, false,
     "Invalid option after \"_SL_grouping\" in the config file!"},
    {"_critical_distance", &settings::_critical_distance, nullptr, 10, 150, false,
     "Invalid option after \"_critical_distance\" in the config file!"},
    {"_critical_marker_number", nullptr, &settings::_critical_marker_number, 1, 10, false,
     "Invalid option after \"_critical_marker_number\" in the config file!"},
    {"_map_epistasis", nullptr, &settings::_map_epistasis, 0, 1, false,
     "Invalid option after \"_map_epistasis\" in the config file!"},
    {"_map_high_order_epistasis", nullptr, &settings::_map_high_order_epistasis, 0, 1, false,
     "Invalid option after \"_map_high_order_epistasis\" in the config file!"},
    {"_2D_scan", nullptr, &settings::_2D_scan, 0, 1, false, "Invalid option after \"_2D_scan\" in the config file!"},
    {"_SL_marker", &settings::_SL_marker, nullptr, 1e-8, 0.1, false,
     "Invalid option after \"_SL_marker\" in the config file!"},
    {"_test_window", &settings::_test_window, nullptr, 0, 50, false,
     "Invalid option after \"_test_window\" in the config file!"},
    {"_walk_speed", &settings::_walk_speed, nullptr, 1e-8, 10, false,
     "Invalid option after \"_walk_speed\" in the config file!"},
    {"_filter_window", &settings::_filter_window, nullptr, 2, 50, false,
     "Invalid option after \"_filter_window\" in the config file!"},
    {"_SL_QTL", &settings::_SL_QTL, nullptr, 1e-8, 0.1, false, "Invalid option after \"_SL_QTL\" in the config file!"},
    {"_permutation_times", nullptr, &settings::_permutation_times, 100, 5000, true,
     "Invalid option after \"_permutation_times\" in the config file!"},
    {"_Gibbs_sample_size", nullptr, &settings::_Gibbs_sample_size, 1000, 50000, true,
     "Invalid option after \"_Gibbs_sample_size\" in the config file!"},
    {"_superior_genotype_prediction", nullptr, &settings::_superior_genotype_prediction, 0, 1, false,
     "Invalid option after \"_superior_genotype_prediction\" in the config file!"},
    {"_SL_effect", &settings::_SL_effect, nullptr, 1e-8, 0.1, false,
     "Invalid option after \"_SL_effect\" in the config file!"},
    {"_show_F_value", nullptr, &settings::_show_F_value, 0, 1, false,
     "Invalid option after \"_show_F_value\" in the config file"},
    {"_show_all_peaks", nullptr, &settings::_show_all_peaks, 0, 1, false,
     "Invalid option after \"_show_all_peaks\" in the config file"},
    {"_max_decimal", nullptr, &settings::_max_decimal, 0, 15, false,
     "Invalid option after \"_max_decimal\" in the config file!"},
    // Not in the default file (write_settings): read only when a file has it.
    {"_calibrated_tests", nullptr, &settings::_calibrated_tests, 0, 1, false,
     "Invalid option after \"_calibrated_tests\" in the config file!"},
};

// The rule whose key equals `word` ignoring letter case, or nullptr.
const key_rule* find_rule(const std::string& word) {
    for (const key_rule& rule : key_rules) {
        if (StrFunc::equal_nocase(word, rule.key)) return &rule;
    }
    return nullptr;
}

// The key nearest to `word` (the first of equally near ones, in table order).
std::string closest_key(const std::string& word) {
    std::vector<std::string> keys;
    for (const key_rule& rule : key_rules) keys.push_back(rule.key);
    return closest_name(word, keys);
}

// A word that looks like a key but is none. `_map_function` is written into
// the default file for information and is not read; it is no misspelling.
bool looks_like_unknown_key(const std::string& word) {
    return word.size() > 1 && word[0] == '_' && !StrFunc::equal_nocase(word, "_map_function");
}

bool accepted(const key_rule& rule, double v) { return (rule.zero_too && v == 0) || (v >= rule.low && v <= rule.high); }

// After the digits of a whole number: true unless a fraction other than
// zeros (".9") or an exponent ("e3") follows. Zeros after the point are
// read; the stream stays at anything else.
bool whole_number_ends(std::istream& in) {
    int c = in.peek();
    if (c == 'e' || c == 'E') return false;
    if (c != '.') return true;
    in.get();
    while ((c = in.peek()) == '0') in.get();
    return !(std::isdigit(c) != 0 || c == 'e' || c == 'E');
}

// Reads the value after a key into the rule's field. The value is read into a
// local first, so a failed read leaves the field as it was.
void read_value(std::istream& in, const key_rule& rule, settings& s) {
    if (rule.real) {
        double v = 0;
        if (!(in >> v) || !accepted(rule, v)) throw rule.message;
        s.*rule.real = v;
    } else {
        // An int field stops at a decimal point; the rest of such a number is
        // left for the next word, which matches no key. A whole number
        // written with a point (1.0) reads as itself, but a fraction (1000.9)
        // or an exponent (1e3) would be cut to another number, and is refused.
        int v = 0;
        if (!(in >> v) || !accepted(rule, v) || !whole_number_ends(in)) throw rule.message;
        s.*rule.whole = v;
    }
}

// Default notation of a number: six significant digits, no trailing zeros.
template <typename T>
std::string number_text(T v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

// One commented entry: an empty line, the comment line(s), then "key value".
void entry(std::ostream& out, const char* comment, const char* key, const std::string& value) {
    out << '\n' << comment << '\n' << key << ' ' << value << '\n';
}

}  // namespace

int read_settings(std::istream& in, settings& s, const std::string& file_label, std::ostream* warnings) {
    std::string word;
    int values = 0;
    while (in >> word) {
        if (word[0] == '#') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        if (const key_rule* rule = find_rule(word)) {
            read_value(in, *rule, s);
            ++values;
        } else if (warnings != nullptr && looks_like_unknown_key(word)) {
            *warnings << file_label << ": unknown key \"" << word << "\" (did you mean \"" << closest_key(word)
                      << "\"?), ignored\n";
        }
    }
    return values;
}

std::vector<std::pair<std::string, std::string>> setting_values(const settings& s) {
    std::vector<std::pair<std::string, std::string>> values;
    char text[64];
    for (const key_rule& rule : key_rules) {
        if (rule.real) {
            // The shortest text that reads back as the same double.
            for (int digits = 6; digits <= 17; ++digits) {
                std::snprintf(text, sizeof text, "%.*g", digits, s.*rule.real);
                if (std::strtod(text, nullptr) == s.*rule.real) break;
            }
        } else
            std::snprintf(text, sizeof text, "%d", s.*rule.whole);
        values.emplace_back(rule.key, text);
    }
    return values;
}

void write_settings(std::ostream& out, const settings& s) {
    const std::string hashes31(31, '#');
    const std::string hashes45(45, '#');
    const std::string hashes29(29, '#');

    out << hashes31 << '\n' << "# Config file of Harrowvine" << '\n' << hashes31 << '\n' << '\n';

    out << hashes45 << '\n' << "Configuration for Linkage Group Construction" << '\n' << hashes45 << '\n';
    out << "# Significant level (SL) for filtering markers" << '\n'
        << "_SL_filter_marker " << number_text(s._SL_filter_marker) << '\n';
    // Written for the reader's information only; it is not read back.
    entry(out, "# Map function used for linkage group construction, 0 for haldane and 1 for kosambi", "_map_function",
          "1");
    entry(out, "# Grouping criteria, 0 for p value and 1 for distance", "_grouping_criteria",
          number_text(s._grouping_criteria));
    entry(out, "# The significant level (SL) for grouping", "_SL_grouping", number_text(s._SL_grouping));
    entry(out, "# The critical distance for grouping, unit cM", "_critical_distance",
          number_text(s._critical_distance));
    entry(out,
          "# If the marker number of a linkage group less than the following critical number, "
          "the linkage will be removed",
          "_critical_marker_number", number_text(s._critical_marker_number));

    out << '\n' << hashes29 << '\n' << "Configuration for QTL Mapping" << '\n' << hashes29 << '\n';
    out << "# Whether map epistasis, 1 for yes and 0 for no" << '\n'
        << "_map_epistasis " << number_text(s._map_epistasis) << '\n';
    entry(out, "# Whether map AD, DA and DD effects in F2 or IF2 population, 1 for yes and 0 for no",
          "_map_high_order_epistasis", number_text(s._map_high_order_epistasis));
    entry(out,
          "# Whether do 2-dimensional scan to detect epistatic QTLs without main effects, "
          "1 for yes and 0 for no",
          "_2D_scan", number_text(s._2D_scan));
    entry(out, "# Experimetal-wise significant level (SL) in candidate marker (or marker interaction) detection",
          "_SL_marker", number_text(s._SL_marker));
    entry(out,
          "# Define a window adjacent to the testing interval (one for each direction)\n"
          "# Within the window, no marker will be selected as cofactor (unit cM)",
          "_test_window", number_text(s._test_window));
    entry(out, "# The space between two adjacent test point in genome scan (unit cM)", "_walk_speed",
          number_text(s._walk_speed));
    entry(out, "# Define a window to distinguish two adjacent test statistic peaks whether they are two QTLs or not",
          "_filter_window", number_text(s._filter_window));
    entry(out, "# Experimetal-wise significant level (SL) in putative QTL (or epistasis) detection", "_SL_QTL",
          number_text(s._SL_QTL));
    entry(out, "# The times of permutation shuffling, 0 indicate not doing permutation", "_Permutation_times",
          number_text(s._permutation_times));
    entry(out, "# The Gibbs sampling size of MCMC procedure", "_Gibbs_sample_size", number_text(s._Gibbs_sample_size));
    entry(out, "# Predict superior genotypes based on QTL effects, 1 for yes and 0 for no",
          "_superior_genotype_prediction", number_text(s._superior_genotype_prediction));
    entry(out, "# The threshold probabilty to present significant QTL effects", "_SL_effect",
          number_text(s._SL_effect));
    entry(out, "# Show the F values when doing the genome search, 1 for yes and 0 for no", "_show_F_value",
          number_text(s._show_F_value));
    entry(out, "# Show the all peaks when doing the genome search, 1 for yes and 0 for no", "_show_all_peaks",
          number_text(s._show_all_peaks));
    entry(out, "# Specifies the maximum number of decimal places to display value in the output", "_max_decimal",
          number_text(s._max_decimal));
}

void write_default_settings() {
    std::ofstream out(settings_file_name, std::ios::out | std::ios::trunc);
    if (!out) throw "Can not create the configuration file \"harrowvine.conf\"!";
    write_settings(out, settings{});
    out.flush();
    if (!out) throw "Can not create the configuration file \"harrowvine.conf\"!";
}

namespace {

// The whole text of the settings file `path`, refused when it is a folder or
// holds bytes no text file has (a NUL byte, or a control character other than
// white space): it is another file given by mistake. Returns false when the
// file cannot be opened.
bool settings_text(const std::string& path, std::string& text) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw "The settings file \"" + path + "\" is a folder!";
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream whole;
    whole << in.rdbuf();
    if (in.bad()) throw "Can not read the settings file \"" + path + "\"!";
    text = whole.str();
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 32 && std::isspace(b) == 0) throw "The settings file \"" + path + "\" is not a text file!";
    }
    return true;
}

}  // namespace

bool load_settings(settings& s, std::ostream* warnings) {
    s = settings{};
    std::string text;
    if (!settings_text(settings_file_name, text)) {
        // Only a missing file is replaced by the defaults; one that exists
        // but cannot be read is the user's and stays as it is.
        struct stat st {};
        if (stat(settings_file_name, &st) == 0)
            throw std::string("Can not read the settings file \"") + settings_file_name + "\"!";
        write_default_settings();
        return true;
    }
    std::istringstream in(text);
    read_settings(in, s, settings_file_name, warnings);
    return false;
}

void load_settings_file(const std::string& path, settings& s, std::ostream* warnings) {
    s = settings{};
    std::string text;
    if (!settings_text(path, text)) throw "Can not open the settings file \"" + path + "\"!";
    std::istringstream in(text);
    if (read_settings(in, s, path, warnings) == 0 && warnings != nullptr)
        *warnings << path << ": NOTE: the settings file sets no key; every setting is at its default\n";
}

threshold_choice threshold_choice_of(int permutation_times) {
    return permutation_times == 0 ? threshold_choice::false_discovery_rate()
                                  : threshold_choice::permutation(permutation_times);
}

int permutation_times_of(const threshold_choice& c) { return c.permutations(); }

resampling_choice resampling_choice_of(int Gibbs_sample_size) {
    return Gibbs_sample_size == 0 ? resampling_choice::jackknife() : resampling_choice::gibbs(Gibbs_sample_size);
}

int Gibbs_sample_size_of(const resampling_choice& c) { return c.method == resampling::gibbs ? c.Gibbs_sample_size : 0; }

mapping_options mapping_options_of(const settings& s) {
    mapping_options o;
    o.SL_marker = s._SL_marker;
    o.test_window = s._test_window;
    o.scan_2d = s._2D_scan != 0;
    o.walk_speed = s._walk_speed;
    o.filter_window = s._filter_window;
    o.SL_QTL = s._SL_QTL;
    o.thresholds = threshold_choice_of(s._permutation_times);
    o.effects = resampling_choice_of(s._Gibbs_sample_size);
    o.SL_effect = s._SL_effect;
    o.show_all_peaks = s._show_all_peaks != 0;
    o.max_decimal = s._max_decimal;
    o.superior_genotype_prediction = s._superior_genotype_prediction == 1;
    o.calibrated_tests = s._calibrated_tests == 1;
    return o;
}
