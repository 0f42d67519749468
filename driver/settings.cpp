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

const settings_section linkage_groups{"Configuration for Linkage Group Construction", 45};
const settings_section qtl_mapping{"Configuration for QTL Mapping", 29};

using to_options_fn = void (*)(mapping_options&, double);

// A key the reader reads (its field still to be set). The message of a bad
// value names the key: "Invalid option after \"KEY\" in the config file!".
settings_key read_key(const char* key, double default_value, double low, double high, bool zero_too,
                      to_options_fn to_options, const char* comment, const settings_section* section,
                      const char* written) {
    settings_key k{};
    k.key = key;
    k.default_value = default_value;
    k.low = low;
    k.high = high;
    k.zero_too = zero_too;
    k.message = std::string("Invalid option after \"") + key + "\" in the config file!";
    k.to_options = to_options;
    k.section = section;
    k.comment = comment;
    k.written = written;
    k.read = true;
    return k;
}

// A double key, an int key, and a key the default file writes only.
settings_key real_key(const char* key, double settings::*field, double default_value, double low, double high,
                      to_options_fn to_options, const char* comment, const settings_section* section = nullptr) {
    settings_key k = read_key(key, default_value, low, high, false, to_options, comment, section, nullptr);
    k.real = field;
    return k;
}

settings_key whole_key(const char* key, int settings::*field, int default_value, int low, int high, bool zero_too,
                       to_options_fn to_options, const char* comment, const settings_section* section = nullptr,
                       const char* written = nullptr) {
    settings_key k = read_key(key, default_value, low, high, zero_too, to_options, comment, section, written);
    k.whole = field;
    return k;
}

// The message of `k` without its final "!".
settings_key without_final_mark(settings_key k) {
    k.message.pop_back();
    return k;
}

settings_key written_only_key(const char* key, const char* fixed_text, const char* comment) {
    settings_key k{};
    k.key = key;
    k.comment = comment;
    k.read = false;
    k.fixed_text = fixed_text;
    return k;
}

}  // namespace

const std::vector<settings_key>& settings_keys() {
    static const std::vector<settings_key> keys = [] {
        std::vector<settings_key> k;
        k.push_back(real_key("_SL_filter_marker", &settings::_SL_filter_marker, 0.05, 1e-8, 0.1, nullptr,
                             "# Significant level (SL) for filtering markers", &linkage_groups));
        k.push_back(
            written_only_key("_map_function", "1",
                             "# Map function used for linkage group construction, 0 for haldane and 1 for kosambi"));
        k.push_back(whole_key("_grouping_criteria", &settings::_grouping_criteria, 0, 0, 1, false, nullptr,
                              "# Grouping criteria, 0 for p value and 1 for distance"));
        k.push_back(real_key("_SL_grouping", &settings::_SL_grouping, 0.05, 1e-8, 0.1, nullptr,
                             "# The significant level (SL) for grouping"));
        k.push_back(real_key("_critical_distance", &settings::_critical_distance, 50, 10, 150, nullptr,
                             "# The critical distance for grouping, unit cM"));
        k.push_back(whole_key("_critical_marker_number", &settings::_critical_marker_number, 3, 1, 10, false, nullptr,
                              "# If the marker number of a linkage group less than the following critical number, "
                              "the linkage will be removed"));
        k.push_back(whole_key("_map_epistasis", &settings::_map_epistasis, 1, 0, 1, false, nullptr,
                              "# Whether map epistasis, 1 for yes and 0 for no", &qtl_mapping));
        k.push_back(whole_key("_map_high_order_epistasis", &settings::_map_high_order_epistasis, 1, 0, 1, false,
                              nullptr,
                              "# Whether map AD, DA and DD effects in F2 or IF2 population, 1 for yes and 0 for no"));
        k.push_back(whole_key(
            "_2D_scan", &settings::_2D_scan, 1, 0, 1, false, [](mapping_options& o, double v) { o.scan_2d = v != 0; },
            "# Whether do 2-dimensional scan to detect epistatic QTLs without main effects, 1 for yes and 0 for no"));
        k.push_back(real_key(
            "_SL_marker", &settings::_SL_marker, 0.05, 1e-8, 0.1, [](mapping_options& o, double v) { o.SL_marker = v; },
            "# Experimetal-wise significant level (SL) in candidate marker (or marker interaction) detection"));
        k.push_back(real_key(
            "_test_window", &settings::_test_window, 10, 0, 50, [](mapping_options& o, double v) { o.test_window = v; },
            "# Define a window adjacent to the testing interval (one for each direction)\n"
            "# Within the window, no marker will be selected as cofactor (unit cM)"));
        k.push_back(real_key(
            "_walk_speed", &settings::_walk_speed, 1, 1e-8, 10, [](mapping_options& o, double v) { o.walk_speed = v; },
            "# The space between two adjacent test point in genome scan (unit cM)"));
        k.push_back(real_key(
            "_filter_window", &settings::_filter_window, 10, 2, 50,
            [](mapping_options& o, double v) { o.filter_window = v; },
            "# Define a window to distinguish two adjacent test statistic peaks whether they are two QTLs or not"));
        k.push_back(real_key(
            "_SL_QTL", &settings::_SL_QTL, 0.05, 1e-8, 0.1, [](mapping_options& o, double v) { o.SL_QTL = v; },
            "# Experimetal-wise significant level (SL) in putative QTL (or epistasis) detection"));
        k.push_back(whole_key(
            "_permutation_times", &settings::_permutation_times, 1000, 100, 5000, true,
            [](mapping_options& o, double v) { o.thresholds = threshold_choice_of(static_cast<int>(v)); },
            "# The times of permutation shuffling, 0 indicate not doing permutation", nullptr, "_Permutation_times"));
        k.push_back(whole_key(
            "_Gibbs_sample_size", &settings::_Gibbs_sample_size, 20000, 1000, 50000, true,
            [](mapping_options& o, double v) { o.effects = resampling_choice_of(static_cast<int>(v)); },
            "# The Gibbs sampling size of MCMC procedure"));
        k.push_back(whole_key(
            "_superior_genotype_prediction", &settings::_superior_genotype_prediction, 1, 0, 1, false,
            [](mapping_options& o, double v) { o.superior_genotype_prediction = v == 1; },
            "# Predict superior genotypes based on QTL effects, 1 for yes and 0 for no"));
        k.push_back(real_key(
            "_SL_effect", &settings::_SL_effect, 0.05, 1e-8, 0.1, [](mapping_options& o, double v) { o.SL_effect = v; },
            "# The threshold probabilty to present significant QTL effects"));
        // The two messages without their final mark.
        k.push_back(
            without_final_mark(whole_key("_show_F_value", &settings::_show_F_value, 1, 0, 1, false, nullptr,
                                         "# Show the F values when doing the genome search, 1 for yes and 0 for no")));
        k.push_back(without_final_mark(whole_key(
            "_show_all_peaks", &settings::_show_all_peaks, 0, 0, 1, false,
            [](mapping_options& o, double v) { o.show_all_peaks = v != 0; },
            "# Show the all peaks when doing the genome search, 1 for yes and 0 for no")));
        k.push_back(whole_key(
            "_max_decimal", &settings::_max_decimal, 4, 0, 15, false,
            [](mapping_options& o, double v) { o.max_decimal = static_cast<int>(v); },
            "# Specifies the maximum number of decimal places to display value in the output"));
        // Not in the default file: read only when a file has it.
        k.push_back(whole_key(
            "_calibrated_tests", &settings::_calibrated_tests, 0, 0, 1, false,
            [](mapping_options& o, double v) { o.calibrated_tests = v == 1; }, nullptr));
        return k;
    }();
    return keys;
}

settings::settings() {
    for (const settings_key& k : settings_keys()) {
        if (k.real != nullptr) this->*k.real = k.default_value;
        if (k.whole != nullptr) this->*k.whole = static_cast<int>(k.default_value);
    }
}

namespace {

// The key equal to `word` ignoring letter case, or nullptr (the keys the
// reader reads and those it does not).
const settings_key* find_key(const std::string& word) {
    for (const settings_key& k : settings_keys()) {
        if (StrFunc::equal_nocase(word, k.key)) return &k;
    }
    return nullptr;
}

// The key nearest to `word` (the first of equally near ones, in table order).
std::string closest_key(const std::string& word) {
    std::vector<std::string> keys;
    for (const settings_key& k : settings_keys())
        if (k.read) keys.push_back(k.key);
    return closest_name(word, keys);
}

// A word that looks like a key but is none. A key the default file writes for
// information only is not read, but it is no misspelling either.
bool looks_like_unknown_key(const std::string& word) {
    return word.size() > 1 && word[0] == '_' && find_key(word) == nullptr;
}

bool accepted(const settings_key& k, double v) { return (k.zero_too && v == 0) || (v >= k.low && v <= k.high); }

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
void read_value(std::istream& in, const settings_key& rule, settings& s) {
    if (rule.real) {
        double v = 0;
        if (!(in >> v) || !accepted(rule, v)) throw rule.message.c_str();
        s.*rule.real = v;
    } else {
        // An int field stops at a decimal point; the rest of such a number is
        // left for the next word, which matches no key. A whole number
        // written with a point (1.0) reads as itself, but a fraction (1000.9)
        // or an exponent (1e3) would be cut to another number, and is refused.
        int v = 0;
        if (!(in >> v) || !accepted(rule, v) || !whole_number_ends(in)) throw rule.message.c_str();
        s.*rule.whole = v;
    }
}

// Default notation of a number: six significant digits, no trailing zeros.
template <typename T>
std::string number_text(T v) {
    std::ostringstream text;
    // Rounding to six digits cannot push an accepted value out of its range, because the limits in
    // key_rules have fewer digits than that: 0.09999999 becomes 0.1, which is still accepted.
    text << v;
    return text.str();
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
        const settings_key* key = find_key(word);
        if (key != nullptr && key->read) {
            read_value(in, *key, s);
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
    for (const settings_key& rule : settings_keys()) {
        if (!rule.read) continue;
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
    out << hashes31 << '\n' << "# Config file of Harrowvine" << '\n' << hashes31 << '\n';
    for (const settings_key& k : settings_keys()) {
        if (k.comment == nullptr) continue;
        if (k.section != nullptr) {
            const std::string rule(static_cast<std::size_t>(k.section->rule), '#');
            out << '\n' << rule << '\n' << k.section->title << '\n' << rule << '\n';
        } else {
            out << '\n';
        }
        const std::string value = k.fixed_text != nullptr ? k.fixed_text
                                  : k.real != nullptr     ? number_text(s.*k.real)
                                                          : number_text(s.*k.whole);
        out << k.comment << '\n' << k.written_key() << ' ' << value << '\n';
    }
}

void write_default_settings() {
    std::ofstream out(settings_file_name, std::ios::out | std::ios::trunc);
    if (!out) throw "Can not create the configuration file \"harrowvine.conf\"!";
    write_settings(out, settings{});
    // Forces the buffered text out now, so that a failed write, such as on a full disk, shows in
    // the stream state. The destructor would close the file without reporting it.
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
    for (const settings_key& k : settings_keys()) {
        if (k.to_options == nullptr) continue;
        k.to_options(o, k.real != nullptr ? s.*k.real : static_cast<double>(s.*k.whole));
    }
    return o;
}
