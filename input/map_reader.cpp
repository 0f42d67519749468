#include "input/map_reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "input/data.h"
#include "input/parse_func.h"
#include "input/record_func.h"
#include "input/str_func.h"
#include "numeric/types.h"

namespace {

using Tokens = std::vector<std::string>;

using RecordFunc::rest_of_line;

// First pass: the chromosome number.
int read_chromosome_number(std::istream& in) {
    std::string word;
    Tokens tokens;
    while (in >> word) {
        // The first occurrence decides, since the function returns there; the second pass ignores
        // this keyword.
        if (StrFunc::to_upper(word) != "_CHROMOSOMES") continue;
        if (rest_of_line(in, tokens) == 0) throw "No number found after \"_Chromosomes\" in map file";
        const long long c = ParseFunc::leading_int(tokens[0]);
        if (!ParseFunc::valid_count(c, 1)) throw "Invalid chromosome number after \"_Chromosomes\" in map file!";
        return static_cast<int>(c);
    }
    throw "Can not find the keyword \"_Chromosomes\" in map file!";
}

void read_marker_numbers(std::istream& in, data& pop) {
    Tokens tokens;
    const long long n = rest_of_line(in, tokens);
    const long long c = pop.chr_num;
    // Exactly one count per chromosome is wanted: with 3 chromosomes, two counts report 1 absent
    // and four are too many.
    if (n < c) {
        throw std::to_string(c - n) + " marker number(s) absent after \"_MarkerNumbers\" in map file!";
    }
    if (n > c) throw "Too many marker number specified after \"_MarkerNumbers\" in map file!";
    // A repeated line replaces the counts of an earlier one.
    pop.marker_num.clear();
    for (long long i = 0; i < n; ++i) {
        const long long m = ParseFunc::leading_int(tokens[i]);
        // A chromosome needs at least two markers, so that it has at least one interval.
        if (!ParseFunc::valid_count(m, 2)) {
            throw "The " + std::to_string(i + 1) + "th marker number after \"_MarkerNumbers\" is invalid in map file!";
        }
        pop.marker_num.push_back(static_cast<int>(m));
    }
}

// Second pass: unit, map function and marker counts, up to *MAPBEGIN*.
void read_header(std::istream& in, data& pop) {
    bool unit_seen = false, numbers_seen = false;
    std::string word;
    Tokens tokens;
    bool begin_found = false;
    while (in >> word) {
        StrFunc::to_upper(word);
        if (word == "_DISTANCE" || word == "_DISTANCEUNIT") {
            unit_seen = true;
            if (rest_of_line(in, tokens, true) == 0) throw "No distance unit found after \"_DistanceUnit\" in map file";
            if (tokens[0] == "CM") {
                pop.unit_factor = 1;
            } else if (tokens[0] == "M") {
                pop.unit_factor = 100;
            } else {
                throw "Incorrect distance unit in the map file!";
            }
        } else if (word == "_MAPFUNCTION") {
            if (rest_of_line(in, tokens) == 0) throw "No map function found after \"_MapFunction\" in map file";
            StrFunc::to_upper(tokens[0]);
            if (tokens[0] == "H") {
                pop.map_func = map_function::haldane;
            } else if (tokens[0] == "HW") {
                pop.map_func = map_function::haldane_waddington;
            } else if (tokens[0] == "K") {
                pop.map_func = map_function::kosambi;
            } else {
                throw "Invalid map function after \"_MapFunction\" in map file!";
            }
        } else if (word == "_MARKERNUMBERS") {
            numbers_seen = true;
            read_marker_numbers(in, pop);
        } else if (word == "*MAPBEGIN*") {
            begin_found = true;
            break;
        }
    }
    if (!begin_found) throw "Can not find the key word \"*MAPBEGIN*\" in map file!";
    if (!numbers_seen) throw "Can not find the key word \"_MarkerNumbers\" in map file!";
    if (!unit_seen) pop.unit_factor = 1;
}

// Distance line k (from 1) of the map block, the block's line `line_no`.
// Entry k-1 of every chromosome with at least k markers is appended to its
// distance list.
void read_distance_line(const Tokens& tokens, int n, long long k, long long line_no, data& pop) {
    long long expected = 1;
    for (int m : pop.marker_num) {
        if (k - 1 < m) ++expected;
    }
    if (n < expected) {
        throw std::to_string(expected - n) + " distance(s) absent in line " + std::to_string(line_no) + " in map file!";
    }
    if (n > expected) throw "Too many distances specified in line " + std::to_string(line_no) + " in map file!";

    int next = 1;
    for (int c = 0; c < pop.chr_num; ++c) {
        if (k - 1 >= pop.marker_num[c]) continue;
        // A distance that is no number (nan, inf, NA) is refused rather than
        // read as 0, which would move every marker after it; so is one
        // beyond the range, and the comparison refuses a NaN too.
        const std::string& token = tokens[next++];
        double d = ParseFunc::leading_double(token) * pop.unit_factor;
        if (!ParseFunc::starts_with_number(token) || !(d >= 0 && d <= 200)) {
            throw "Invalid distance of the " + std::to_string(k) + "th marker in the " + std::to_string(c + 1) +
                "th chromosome!";
        }
        // Only the first-marker positions may be 0.
        if (k >= 2 && std::fabs(d) < zero_tolerance) d = 0.1;
        pop.dist[c].push_back(d);
    }
}

// The map block, from the rest of the *MAPBEGIN* line up to *MAPEND*.
void read_block(std::istream& in, data& pop) {
    const int chr_count = pop.chr_num;
    // max_element needs a non-empty list; read_header has already made sure there is one count per
    // chromosome.
    const long long longest = *std::max_element(pop.marker_num.begin(), pop.marker_num.end());
    pop.dist.assign(chr_count, Vec());

    bool names_read = false;
    long long distance_lines = 0;
    std::string line;
    Tokens tokens;
    while (std::getline(in, line)) {
        const int n = StrFunc::tokenize(line, StrFunc::file_separators, tokens);
        if (n == 0) continue;
        // A copy, because to_upper changes its argument and the tokens must keep their case for
        // the chromosome names.
        std::string first = tokens[0];
        if (StrFunc::to_upper(first) == "*MAPEND*") {
            if (!names_read) throw std::to_string(chr_count) + " chromosome name(s) absent in map file!";
            // With a longest chromosome of 5 markers and 3 lines read, 2 are reported absent.
            if (distance_lines < longest) {
                throw std::to_string(longest - distance_lines) + " distance line(s) absent in map file!";
            }
            // Entries past a chromosome's own marker count hold no distance.
            for (auto& d : pop.dist) d.resize(static_cast<std::size_t>(longest), 0.0);
            return;
        }
        if (!names_read) {
            // The first non-blank line holds a label and then the names; the label is dropped when
            // they are stored.
            const long long want = static_cast<long long>(chr_count) + 1;
            if (n < want) throw std::to_string(want - n) + " chromosome name(s) absent in map file!";
            if (n > want) throw "Too many chromosome names specified in map file!";
            pop.chr_names.assign(tokens.begin() + 1, tokens.end());
            names_read = true;
            continue;
        }
        ++distance_lines;
        read_distance_line(tokens, n, distance_lines, distance_lines + 1, pop);
    }
    throw "Can not find the key word \"*MapEnd*\"!";
}

// Fewest markers, and least length in cM, of a chromosome whose growing
// distances are taken for positions.
constexpr int position_like_markers = 5;
constexpr double position_like_length = 300;

}  // namespace

std::vector<std::string> position_warnings(const data& pop) {
    std::vector<std::string> warnings;
    for (int c = 0; c < pop.chr_num; ++c) {
        const int n = pop.marker_num[c];
        const Vec& d = pop.dist[c];
        // Short chromosomes are skipped, as a few real distances can easily grow by chance. The
        // loop below stops at n, so the zeros that pad dist are not read.
        if (n < position_like_markers) continue;
        bool growing = true;
        double length = d[0];
        for (int k = 1; k < n; ++k) {
            // Starts at the third marker because d[0] is the first marker's position, not a
            // distance. Entries 0, 40, 80, 120, 160 grow throughout and sum to 400, above 300, so
            // they draw a warning; one equal or smaller step prevents it.
            if (k >= 2 && !(d[k] > d[k - 1])) growing = false;
            length += d[k];
        }
        if (!growing || !(length > position_like_length)) continue;
        std::ostringstream text;
        text.setf(std::ios::fixed);
        text.precision(1);
        text << "map file: the distances of chromosome \"" << pop.chr_names[c] << "\" grow at every marker, to "
             << length << " cM in all; the map file wants the distance from the previous marker, not the position";
        warnings.push_back(text.str());
    }
    return warnings;
}

void read_map(const std::string& file_name, data& pop) {
    // A folder opens as a stream on some systems but holds no text.
    std::error_code ec;
    std::ifstream in(file_name);
    // A name with a NUL byte would open the file named by its first part.
    if (!in || std::filesystem::is_directory(file_name, ec) || file_name.find('\0') != std::string::npos)
        throw "Can not open the map file \"" + file_name + "\" !";

    pop.chr_num = read_chromosome_number(in);
    in.clear();
    in.seekg(0);
    read_header(in, pop);
    read_block(in, pop);
    for (const auto& w : position_warnings(pop)) std::cerr << w << '\n';
}
