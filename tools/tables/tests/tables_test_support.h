// Helpers of the tables tests: fixture paths, a plain reader of tab-separated files, and a small reader of the
// result file's effect tables written for the tests alone (it shares no code
// with the program).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The plot tests' helpers: read_file, write_file, scratch (a fresh folder of
// the running test) and run_program (a command in a folder, both streams kept).
#include "tests/support/text_lines.h"
#include "tools/plot/tests/plot_test_support.h"

namespace tables_test {

namespace fs = std::filesystem;

inline std::string source(const std::string& path) { return std::string(TABLES_SOURCE_DIR) + "/" + path; }
inline std::string fixture(const std::string& name) { return std::string(TABLES_DATA_DIR) + "/" + name; }

using plot_test::quoted;
using plot_test::read_file;
using plot_test::run_program;
using plot_test::run_result;
using plot_test::scratch;
using plot_test::write_file;

inline std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cell;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    out.push_back(cell);
    return out;
}

using hv_test::words;

// A tab-separated file: the header and the rows as maps from column name to
// cell. `width_ok` is false when a line has another number of cells.
struct tsv {
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
    bool width_ok = true;
    bool ends_with_newline = false;
};

inline tsv read_tsv(const std::string& path) {
    tsv t;
    const std::string text = read_file(path);
    t.ends_with_newline = !text.empty() && text.back() == '\n';
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return t;
    t.header = split(line, '\t');
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = split(line, '\t');
        if (cells.size() != t.header.size()) t.width_ok = false;
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < cells.size() && i < t.header.size(); ++i) row[t.header[i]] = cells[i];
        t.rows.push_back(row);
    }
    return t;
}

// One effect of one row of an effect table, as the result file writes it.
struct file_effect {
    std::string estimate, se = "NA", p;
};

// A row of "_QTL_effect" or "_epistasis_effect": its row-head tokens and its
// effects by "NAME" or "NAME@E" (NAME the title, E the environment number).
struct file_row {
    int trait = 0;
    std::vector<std::string> head;  // label, flanks, position, range; twice for a pair
    std::map<std::string, file_effect> effects;
};

// The rows of every table labelled `label` in the result file `text`. The
// titles are walked beside the cells: a title other than "SE" and "P-Value"
// starts an effect; a table whose title line lacks the SE titles is not
// supported here (the test fixtures have them).
inline std::vector<file_row> effect_rows(const std::string& text, const std::string& label, int loci) {
    static const std::map<std::string, std::string> single_names = {
        {"A_m", "Am"}, {"A_Em", "Ae"}, {"D_m", "Dm"}, {"D_Em", "De"}};
    std::vector<file_row> out;
    std::istringstream in(text);
    std::string line;
    int trait = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0].rfind("_trait", 0) == 0) {
            trait = std::atoi(w[0].size() > 6 ? w[0].c_str() + 6 : w[1].c_str());
            continue;
        }
        if (w[0] != label) continue;
        std::getline(in, line);
        std::vector<std::string> titles = words(line);
        titles.pop_back();  // ";"
        titles.erase(titles.begin(), titles.begin() + 4 * loci);
        while (std::getline(in, line)) {
            w = words(line);
            if (w.empty() || w[0][0] == '_') break;
            if (w.back() == ";") w.pop_back();
            file_row r;
            r.trait = trait;
            r.head.assign(w.begin(), w.begin() + 4 * loci);
            std::string current;
            for (std::size_t i = 0; i < titles.size() && 4 * loci + i < w.size(); ++i) {
                const std::string& cell = w[4 * loci + i];
                if (titles[i] == "SE") {
                    r.effects[current].se = cell;
                } else if (titles[i] == "P-Value") {
                    r.effects[current].p = cell;
                } else {
                    std::string name = titles[i];
                    const auto s = single_names.find(name);
                    if (s != single_names.end()) name = s->second;
                    // AmE1 -> AmE@1
                    const std::size_t e = name.find_last_of('E');
                    if (e != std::string::npos && e + 1 < name.size() &&
                        name.find_first_not_of("0123456789", e + 1) == std::string::npos)
                        name = name.substr(0, e + 1) + "@" + name.substr(e + 1);
                    current = name;
                    r.effects[current].estimate = cell;
                }
            }
            if (titles.size() + 4 * loci != w.size()) r.effects.clear();  // marks a row the test cannot read
            out.push_back(r);
        }
    }
    return out;
}

// The lines after the line starting with `label` in trait `trait` (from 1)
// of a result file, up to the next empty line or the next label line other
// than the block's own labels (lines starting with '_' that the block's
// layout holds are kept when `keep_labels`).
inline std::vector<std::string> block_lines(const std::string& text, int trait, const std::string& label,
                                            bool keep_labels) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    int current = 0;
    bool inside = false;
    while (std::getline(in, line)) {
        const std::vector<std::string> w = words(line);
        if (!w.empty() && w[0].rfind("_trait", 0) == 0) {
            current = std::atoi(w[0].size() > 6 ? w[0].c_str() + 6 : w[1].c_str());
            inside = false;
            continue;
        }
        if (current != trait) continue;
        if (!inside) {
            inside = !w.empty() && w[0] == label && w.size() == 1;
            continue;
        }
        if (w.empty() || (w[0][0] == '_' && !keep_labels)) break;
        out.push_back(line);
    }
    return out;
}

// The words of a list line without its closing ";" (and without the first
// `skip` words).
inline std::vector<std::string> list_words(const std::string& line, std::size_t skip = 0) {
    std::vector<std::string> w = words(line);
    if (!w.empty() && w.back() == ";") w.pop_back();
    w.erase(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(std::min(skip, w.size())));
    return w;
}

// Positions of the markers of each chromosome (cM from its start) from a map
// file whose chromosomes all have the same number of markers: the running
// sums of each distance column.
inline std::vector<std::vector<double>> marker_positions(const std::string& map_path) {
    std::istringstream in(read_file(map_path));
    std::string line;
    std::vector<std::vector<double>> pos;
    bool in_block = false;
    while (std::getline(in, line)) {
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "*MapBegin*") {
            in_block = true;
            std::getline(in, line);  // the names line
            pos.assign(words(line).size() - 1, {});
            continue;
        }
        if (w[0] == "*MapEnd*") break;
        if (!in_block) continue;
        for (std::size_t c = 1; c < w.size() && c - 1 < pos.size(); ++c)
            pos[c - 1].push_back((pos[c - 1].empty() ? 0.0 : pos[c - 1].back()) + std::atof(w[c].c_str()));
    }
    return pos;
}

// Start of each chromosome on the genome (cM): the lengths of the
// chromosomes before it.
inline std::vector<double> chromosome_offsets(const std::string& map_path) {
    const std::vector<std::vector<double>> pos = marker_positions(map_path);
    std::vector<double> offset(pos.size(), 0.0);
    for (std::size_t c = 1; c < pos.size(); ++c) offset[c] = offset[c - 1] + pos[c - 1].back();
    return offset;
}

// Chromosome (from 0) and marker (from 0) of the global marker number g.
inline std::pair<int, int> marker_of(const std::vector<std::vector<double>>& pos, int g) {
    int c = 0;
    while (g > static_cast<int>(pos[c].size())) g -= static_cast<int>(pos[c++].size());
    return {c, g - 1};
}

}  // namespace tables_test
