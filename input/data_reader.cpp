/*
 * Parses the data file into a population object that already holds the map, and throws a message
 * at the first rule the file breaks. The header gives the counts, switches and marker codes that
 * the later blocks are read with; the marker block follows from the same stream position, and the
 * trait block is searched for from the start of the file. Labels are then upper-cased, crosses
 * turned into line indices, observations split per trait into present and missing, and the values
 * checked. Each step reads members filled by the earlier ones, so the order is fixed.
 */
#include "input/data_reader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/data.h"
#include "input/marker_block_reader.h"
#include "input/parse_func.h"
#include "input/record_func.h"
#include "input/str_func.h"

namespace {

using Tokens = std::vector<std::string>;
using Views = std::vector<std::string_view>;
using RecordFunc::rest_of_line;

// Required keywords of the header part, in the order their absence is reported.
enum header_key {
    key_population,
    key_genotypes,
    key_observations,
    key_total_marker,
    key_trait_number,
    key_marker_code,
    key_environments,
    key_replications,
    key_count
};

// A count after a keyword: at least 1 and within the int range.
int read_count(std::istream& in, const char* no_number, const char* invalid) {
    Tokens tokens;
    if (rest_of_line(in, tokens) == 0) throw no_number;
    const long long v = ParseFunc::leading_int(tokens[0]);
    // The range is checked while v is still a long long; after the cast to int an oversized count
    // could no longer be told from a valid one.
    if (!ParseFunc::valid_count(v, 1)) throw invalid;
    return static_cast<int>(v);
}

void read_marker_codes(std::istream& in, data& pop) {
    Tokens tokens;
    const int n = rest_of_line(in, tokens);
    if (n > 5) throw "Too many marker codes specified in data file!";
    if (n < 2) throw "Too few marker codes specified in data file!";
    // Classes that the line does not name keep 0, which data::code_class skips as "no code".
    pop.marker_codes.fill(0);
    for (const auto& tok : tokens) {
        const std::string cls = StrFunc::before_eq(tok);
        for (int k = 0; k < 5; ++k) {
            if (cls == marker_class_names[k]) {
                const std::string code = StrFunc::after_eq(tok);
                // One character is kept because genotypes are stored as one character per marker:
                // "P1=A" puts 'A' in slot code_P1. An empty code counts as no code.
                pop.marker_codes[k] = code.empty() ? 0 : code[0];
            }
        }
    }
}

// A yes/no switch after a keyword.
bool read_switch(std::istream& in, const char* no_info) {
    Tokens tokens;
    if (rest_of_line(in, tokens) == 0) throw no_info;
    // YES is accepted in any letter case; any other word means no.
    return StrFunc::equal_nocase(tokens[0], "YES");
}

// The header part, word by word up to *MARKERBEGIN*.
void read_header(std::istream& in, data& pop) {
    bool seen[key_count] = {};
    // Summed from marker_num, so the map must have been read before the header.
    long long map_markers = 0;
    for (int m : pop.marker_num) map_markers += m;

    std::string word;
    Tokens tokens;
    bool begin_found = false;
    // Words that are no keyword are skipped one by one. A keyword that occurs again overwrites the
    // value read before.
    while (in >> word) {
        StrFunc::to_upper(word);
        if (word == "*MARKERBEGIN*") {
            begin_found = true;
            break;
        }
        if (word == "_POPULATION") {
            if (rest_of_line(in, tokens) == 0) throw "No population name found after \"_Population\" in data file!";
            pop.pop_name = StrFunc::to_upper(tokens[0]);
            // Type 0 stands for any other population word; it is refused only after the whole
            // header has been read, so absent keywords are reported first.
            pop.pop_type = pop.pop_name == "IF2RND" ? 5 : 0;
            seen[key_population] = true;
        } else if (word == "_MODE") {
            // The mode word is optional: it has no header_key, so a file without it passes the
            // check for absent keywords and mode stays empty.
            if (rest_of_line(in, tokens) == 0) throw "No mode name found after \"_Mode\" in data file!";
            pop.mode = tokens[0];
        } else if (word == "_GENOTYPES") {
            pop.line_num = read_count(in, "No number found after \"_Genotypes\" in data file!",
                                      "Invalid genotype number in data file!");
            seen[key_genotypes] = true;
        } else if (word == "_OBSERVATIONS") {
            pop.obs_num = read_count(in, "No number found after \"_Observations\" in data file!",
                                     "Invalid observation number in data file!");
            seen[key_observations] = true;
        } else if (word == "_TOTALMARKER") {
            pop.total_marker = read_count(in, "No number found after \"_TotalMarker\" in data file!",
                                          "Invalid total marker number in data file!");
            // The coefficient code sizes its tables by total_marker but fills them by looping over
            // marker_num, so a difference between the two would make it write past the end or
            // leave entries unfilled.
            if (pop.total_marker != map_markers)
                throw "The total marker number are not the same in the map and data files!";
            seen[key_total_marker] = true;
        } else if (word == "_TRAITNUMBER") {
            pop.trait_num = read_count(in, "No number found after \"_TraitNumber\" in data file!",
                                       "Invalid trait number in data file!");
            seen[key_trait_number] = true;
        } else if (word == "_MARKERCODE") {
            read_marker_codes(in, pop);
            seen[key_marker_code] = true;
        } else if (word == "_ENVIRONMENTS") {
            pop.has_env = read_switch(in, "No information found after \"_Environments\" in data file!");
            seen[key_environments] = true;
        } else if (word == "_REPLICATIONS") {
            pop.has_rep = read_switch(in, "No information found after \"_Replications\" in data file!");
            seen[key_replications] = true;
        }
    }
    if (!begin_found) throw "Can not find the key word \"*MarkerBegin*\" in data file!";

    // Indexed by header_key, so the messages must stand in the order of the enum.
    static const char* const absent[key_count] = {
        "Can not find the key word \"_Population\" in data file!",
        "Can not find the key word \"_Genotypes\" in data file!",
        "Can not find the key word \"_Observations\" in data file!",
        "Can not find the key word \"_TotalMarker\" in data file!",
        "Can not find the key word \"_TraitNumber\" in data file!",
        "Can not find the key word \"_MarkerCode\" in data file!",
        "Can not find the key word \"_Environments\" in data file!",
        "Can not find the key word \"_Replications\" in data file!",
    };
    for (int k = 0; k < key_count; ++k) {
        if (!seen[k]) throw absent[k];
    }
    // Every analysis assumes crosses of two inbred lines.
    if (pop.pop_type != 5) {
        throw "The population \"" + StrFunc::shown(pop.pop_name, StrFunc::echo_limit) +
            "\" is not supported, please use \"IF2RND\"!";
    }
}

// Index of `label` in `levels`, appended when new.
void add_level(const std::string& label, std::vector<std::string>& levels,
               std::unordered_map<std::string, int>& index) {
    // emplace inserts only an unknown label, and its index is the size of levels before the
    // append. Repeated labels change nothing, which keeps levels in order of first appearance.
    if (index.emplace(label, static_cast<int>(levels.size())).second) levels.push_back(label);
}

// The trait block, after *TRAITBEGIN*, up to *TRAITEND*.
void read_trait_block(std::istream& in, data& pop, std::string* detail) {
    // Words wanted in each record, the header record included: the traits, the cross label, and
    // one more for each switched-on column. Three traits with both columns give 3 + 1 + 1 + 1 = 6.
    const long long width = static_cast<long long>(pop.trait_num) + 1 + (pop.has_env ? 1 : 0) + (pop.has_rep ? 1 : 0);
    std::unordered_map<std::string, int> env_index, rep_index;
    long long j = 0;  // records handled, the header record included
    std::string record;
    Views tokens;
    while (RecordFunc::next_record(in, record)) {
        // The tokens are views that own no text, so every word that is kept is copied into a
        // std::string below.
        const int n = RecordFunc::split(record, tokens);
        // Blank records are not counted in j, so the line numbers in the messages count data
        // records, not lines of the file.
        if (n == 0) continue;
        if (StrFunc::equal_nocase(std::string(tokens[0]), "*TRAITEND*")) {
            const long long want = static_cast<long long>(pop.obs_num) + 1;
            // j includes the header record, hence the + 1 in want: with 10 observations, a header
            // and 8 records give j = 9 and 11 - 9 = 2 absent. Messages composed like this are
            // thrown as std::string, the fixed ones as const char*, so a caller has to catch both
            // types.
            if (j < want) throw std::to_string(want - j) + " trait data line(s) absent in data file!";
            return;
        }
        if (j == 0) {
            if (n < width) throw std::to_string(width - n) + " trait name(s) absent in the data file!";
            if (n > width) {
                // detail may be null; otherwise it receives a longer explanation beside the thrown
                // message.
                if (detail != nullptr) {
                    *detail = "the trait header record has " + std::to_string(n) + " words where " +
                              std::to_string(width) +
                              " are wanted (the column labels and the trait names); words are split at blanks, "
                              "commas, tabs and semicolons, so a trait name cannot hold a comma";
                }
                throw "Too many trait names specified in data file!";
            }
            // Counted from the end, which passes over the labels of the leading columns whatever
            // the switches are.
            pop.trait_names.assign(tokens.end() - pop.trait_num, tokens.end());
            pop.trait_text.assign(pop.trait_num, {});
        } else {
            // Here j is the number of the current data record, from 1, so record obs_num is still
            // accepted.
            if (j > pop.obs_num) throw "Too many trait data lines specified in data file!";
            if (n < width) {
                throw std::to_string(width - n) + " trait data absent in line " + std::to_string(j) + " in data file!";
            }
            if (n > width) throw "Too many trait data specified in line " + std::to_string(j) + " in data file!";
            // The columns have a fixed order: environment, replication, cross label, traits. The
            // width checks above keep k within the tokens.
            int k = 0;
            if (pop.has_env) {
                pop.obs_env.emplace_back(tokens[k++]);
                add_level(pop.obs_env.back(), pop.env_levels, env_index);
            }
            if (pop.has_rep) {
                pop.obs_rep.emplace_back(tokens[k++]);
                add_level(pop.obs_rep.back(), pop.rep_levels, rep_index);
            }
            pop.obs_names.emplace_back(tokens[k++]);
            // Values stay text here; they are checked as numbers once the present observations are
            // known.
            for (int t = 0; t < pop.trait_num; ++t) pop.trait_text[t].emplace_back(tokens[k++]);
        }
        ++j;
    }
    throw "Can not find the key word \"*TraitEnd*\" in data file!";
}

// Mother and father line of every record, from its cross label.
void resolve_crosses(const data& pop, std::vector<int>& mother, std::vector<int>& father) {
    // Names are matched exactly, so to_upper_names must have run on line names and cross labels
    // before. If two lines share a name, emplace keeps the first one's index.
    std::unordered_map<std::string, int> line_index;
    for (std::size_t i = 0; i < pop.line_names.size(); ++i) line_index.emplace(pop.line_names[i], static_cast<int>(i));
    auto lookup = [&](const std::string& part) {
        const auto it = line_index.find(part);
        if (it == line_index.end())
            throw "No pre-defined strain name " + StrFunc::shown(part, StrFunc::echo_limit) + "!";
        return it->second;
    };
    Tokens parts;
    mother.clear();
    father.clear();
    for (const auto& label : pop.obs_names) {
        // A label must split into exactly two parts, the mother first and the father second.
        if (StrFunc::tokenize(label, StrFunc::cross_separators, parts) != 2) {
            throw StrFunc::shown(label, StrFunc::echo_limit) + " is an invalid name of RIX strain!";
        }
        mother.push_back(lookup(parts[0]));
        father.push_back(lookup(parts[1]));
    }
}

// present_obs, missing_obs and parents of every trait.
void sort_observations(const std::vector<int>& mother, const std::vector<int>& father, data& pop) {
    // Entry j of both parent lists belongs to entry j of present_obs, and the coefficient columns
    // rely on this. The values 5.1, ".", 6.0 give present {0, 2}, missing {1} and the parents of
    // records 0 and 2.
    pop.present_obs.assign(pop.trait_num, {});
    pop.missing_obs.assign(pop.trait_num, {});
    pop.parents.assign(pop.trait_num, {});
    for (int t = 0; t < pop.trait_num; ++t) {
        const auto& text = pop.trait_text[t];
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ".") {
                pop.missing_obs[t].push_back(static_cast<int>(i));
            } else {
                pop.present_obs[t].push_back(static_cast<int>(i));
                pop.parents[t][0].push_back(mother[i]);
                pop.parents[t][1].push_back(father[i]);
            }
        }
    }
}

// Largest magnitude of a trait value. Sums of squares and products of such
// values stay far inside the range of a double.
constexpr double max_trait_magnitude = 1e50;

// Every present value must be a number as a whole ("NA" is not 0, "12abc" is
// not 12) of moderate size; a trait without a present value, or with one
// value throughout, cannot be mapped and is marked so in trait_faults (an
// error only when it holds for every trait). Checked in trait order,
// and within a trait in record order (the line number counts data records
// from 1, as the record messages do).
void check_trait_values(data& pop) {
    pop.trait_faults.assign(static_cast<std::size_t>(pop.trait_num), trait_fault::none);
    for (int t = 0; t < pop.trait_num; ++t) {
        const std::string& name = pop.trait_names[t];
        const auto& present = pop.present_obs[t];
        if (present.empty()) {
            pop.trait_faults[t] = trait_fault::no_value;
            continue;
        }
        bool varies = false;
        double first = 0;
        for (std::size_t j = 0; j < present.size(); ++j) {
            const std::string& text = pop.trait_text[t][present[j]];
            double v = 0;
            if (!ParseFunc::whole_double(text, v)) {
                throw "The value \"" + StrFunc::shown(text, StrFunc::echo_limit) + "\" of trait \"" +
                    StrFunc::shown(name, StrFunc::echo_limit) + "\" in line " + std::to_string(present[j] + 1) +
                    " in data file is not a number, please write a missing value as \".\"!";
            }
            // Written as a negated comparison so that a NaN, which compares false with everything,
            // is refused as well as an infinity.
            if (!(std::fabs(v) < max_trait_magnitude)) {
                throw "The value \"" + StrFunc::shown(text, StrFunc::echo_limit) + "\" of trait \"" +
                    StrFunc::shown(name, StrFunc::echo_limit) + "\" in line " + std::to_string(present[j] + 1) +
                    " in data file is too large!";
            }
            if (j == 0) first = v;
            // Numbers are compared, not texts, so "5" and "5.0" are the same value. A trait with a
            // single present observation does not vary either.
            varies = varies || v != first;
        }
        if (!varies) pop.trait_faults[t] = trait_fault::same_value;
    }
    // Traits that cannot be mapped are left out by the caller; only when no
    // trait is left is it an error, the first trait's.
    for (int t = 0; t < pop.trait_num; ++t) {
        // One mappable trait is enough to accept the file.
        if (pop.trait_faults[t] == trait_fault::none) return;
    }
    // The header guarantees at least one trait, and at this point trait 0 has a fault to report.
    throw trait_fault_message(pop, 0);
}

}  // namespace

// Meant for a trait that has a fault: anything but no_value, trait_fault::none included, gets the
// "same value" text.
std::string trait_fault_message(const data& pop, int t) {
    const std::string& name = pop.trait_names[static_cast<std::size_t>(t)];
    if (pop.trait_faults[static_cast<std::size_t>(t)] == trait_fault::no_value)
        return "No value of trait \"" + name + "\" is present in data file!";
    return "All values of trait \"" + name + "\" are the same in data file, the trait can not be mapped!";
}

// The result is ascending, the form data::keep_traits takes. A trait without an entry in
// trait_faults counts as mappable, so an object whose faults were not filled in keeps all its
// traits.
std::vector<int> mappable_traits(const data& pop) {
    std::vector<int> kept;
    for (int t = 0; t < pop.get_trait_num(); ++t) {
        if (static_cast<std::size_t>(t) >= pop.trait_faults.size() ||
            pop.trait_faults[static_cast<std::size_t>(t)] == trait_fault::none)
            kept.push_back(t);
    }
    return kept;
}

// Needs an object that holds the map but no data yet, because the observation labels and levels
// are appended without clearing. After a throw the object is left partly filled.
void read_data(const std::string& file_name, data& pop, std::string* detail) {
    // A folder opens as a stream on some systems but holds no text.
    std::error_code ec;
    std::ifstream in(file_name);
    // A name with a NUL byte would open the file named by its first part.
    if (!in || std::filesystem::is_directory(file_name, ec) || file_name.find('\0') != std::string::npos)
        throw "Can not open the data file \"" + file_name + "\" !";

    read_header(in, pop);
    read_marker_block(in, pop);

    // seekg does nothing while the stream is in a failed state, so the flags are cleared first.
    // Searching from the start finds the trait block whether it stands before or after the marker
    // block.
    in.clear();
    in.seekg(0);
    if (!RecordFunc::find_keyword(in, "*TRAITBEGIN*")) throw "Can not find the key word \"*TraitBegin*\" in data file!";
    read_trait_block(in, pop, detail);

    // Must come before the crosses are resolved, so that a cross label matches its lines whatever
    // letter case either was written in.
    pop.to_upper_names();
    std::vector<int> mother, father;
    resolve_crosses(pop, mother, father);
    sort_observations(mother, father, pop);

    // Without the column there are no levels, and the number stays 1 rather than 0.
    pop.env_num = pop.has_env ? static_cast<int>(pop.env_levels.size()) : 1;
    pop.rep_num = pop.has_rep ? static_cast<int>(pop.rep_levels.size()) : 1;
    if (pop.has_env && pop.env_num == 1) {
        throw "Your data is actually collected from one environment, please set \"_Environments\" to \"no\"!";
    }
    if (pop.has_rep && pop.rep_num == 1) {
        throw "Your data actually have no replication, please set \"_Replications\" to \"no\"!";
    }
    check_trait_values(pop);
}
