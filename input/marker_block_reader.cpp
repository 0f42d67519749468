#include "input/marker_block_reader.h"

#include <string>
#include <string_view>
#include <vector>

#include "input/data.h"
#include "input/record_func.h"
#include "input/str_func.h"

namespace {

using Views = std::vector<std::string_view>;

// What the records give, before it is checked and laid out by chromosome.
struct marker_block {
    bool by_marker = false;                 // "#mk" layout: one record per marker
    std::vector<std::string> marker_names;  // map order
    std::vector<std::string> line_names;
    // by_marker: per marker, one code per line; otherwise per line, one code
    // per marker.
    std::vector<std::string> rows;
};

// The first character of tokens 1..n-1.
std::string codes_of(const Views& tokens, int n) {
    std::string row(static_cast<std::size_t>(n - 1), '.');
    for (int i = 1; i < n; ++i) row[i - 1] = tokens[i][0];
    return row;
}

void header_record(const Views& tokens, int n, const data& pop, marker_block& blk) {
    if (blk.by_marker) {
        const long long want = static_cast<long long>(pop.line_num) + 1;
        if (n < want) throw std::to_string(want - n) + " indiviudal name(s) absent in data file!";
        if (n > want) throw "Too many individual names specified in data file!";
        blk.line_names.assign(tokens.begin() + 1, tokens.end());
    } else {
        const long long want = static_cast<long long>(pop.total_marker) + 1;
        if (n < want) throw std::to_string(want - n) + " marker name(s) absent in data file!";
        if (n > want) throw "Too many marker names specified in data file!";
        blk.marker_names.assign(tokens.begin() + 1, tokens.end());
    }
}

// Data record j (from 1) whose upper-cased first token is `name`.
void data_record(const Views& tokens, int n, long long j, const std::string& name, const data& pop, marker_block& blk) {
    if (blk.by_marker) {
        if (j > pop.total_marker) throw "Too many marker data lines specified in data file!";
        const long long want = static_cast<long long>(pop.line_num) + 1;
        if (n < want) {
            throw std::to_string(want - n) + " marker data point(s) of marker \"" +
                StrFunc::shown(name, StrFunc::echo_limit) + "\" absent in data file!";
        }
        if (n > want)
            throw "Too many marker data points of marker \"" + StrFunc::shown(name, StrFunc::echo_limit) +
                "\" specified in data file!";
        blk.marker_names.push_back(name);
    } else {
        if (j > pop.line_num) throw "Too many marker genotype data lines specified in data file!";
        const long long want = static_cast<long long>(pop.total_marker) + 1;
        if (n < want) {
            throw std::to_string(want - n) + " marker data of the " + std::to_string(j) +
                "th ind. absent in data file!";
        }
        if (n > want)
            throw "Too many marker data of ind. " + StrFunc::shown(name, StrFunc::echo_limit) +
                " specified in data file!";
        blk.line_names.push_back(name);
    }
    blk.rows.push_back(codes_of(tokens, n));
}

// The record count check at *MARKEREND*; `records` counts the data records.
void check_record_count(const marker_block& blk, long long records, const data& pop) {
    if (blk.by_marker) {
        if (records < pop.total_marker) {
            throw std::to_string(pop.total_marker - records) + " line(s) marker data absent in data file!";
        }
    } else if (records < pop.line_num) {
        throw std::to_string(pop.line_num - records) + " line(s) of marker data absent in data file!";
    }
}

// Code of marker m (map order) in line i.
char code_at(const marker_block& blk, std::size_t m, std::size_t i) {
    return blk.by_marker ? blk.rows[m][i] : blk.rows[i][m];
}

// Every code must be a class code or '.'; the first fault in marker-major,
// line-minor order is reported.
void check_codes(const marker_block& blk, const data& pop) {
    bool allowed[256] = {};
    allowed[static_cast<unsigned char>('.')] = true;
    for (char c : pop.marker_codes) {
        if (c != 0) allowed[static_cast<unsigned char>(c)] = true;
    }
    bool clean = true;
    for (const auto& row : blk.rows) {
        for (char c : row) clean = clean && allowed[static_cast<unsigned char>(c)];
    }
    if (clean) return;
    for (std::size_t m = 0; m < blk.marker_names.size(); ++m) {
        for (std::size_t i = 0; i < blk.line_names.size(); ++i) {
            if (!allowed[static_cast<unsigned char>(code_at(blk, m, i))]) {
                throw "Invalid genotype type of marker \"" + StrFunc::shown(blk.marker_names[m], StrFunc::echo_limit) +
                    "\" from ind. " + StrFunc::shown(blk.line_names[i], StrFunc::echo_limit) + " in data file!";
            }
        }
    }
}

// Names and codes by chromosome, in map order.
void lay_out(marker_block& blk, data& pop) {
    const std::size_t lines = blk.line_names.size();
    pop.marker_names.assign(pop.chr_num, {});
    pop.geno.assign(pop.chr_num, std::vector<std::string>(lines));
    std::size_t first = 0;  // map-order index of the chromosome's first marker
    for (int c = 0; c < pop.chr_num; ++c) {
        const std::size_t count = static_cast<std::size_t>(pop.marker_num[c]);
        pop.marker_names[c].assign(blk.marker_names.begin() + first, blk.marker_names.begin() + first + count);
        for (std::size_t i = 0; i < lines; ++i) {
            std::string& g = pop.geno[c][i];
            if (blk.by_marker) {
                g.resize(count);
                for (std::size_t p = 0; p < count; ++p) g[p] = blk.rows[first + p][i];
            } else {
                g.assign(blk.rows[i], first, count);
            }
        }
        first += count;
    }
    pop.line_names = std::move(blk.line_names);
}

}  // namespace

void read_marker_block(std::istream& in, data& pop) {
    marker_block blk;
    long long j = 0;  // records handled, the header record included
    std::string record;
    Views tokens;
    while (RecordFunc::next_record(in, record)) {
        const int n = RecordFunc::split(record, tokens);
        if (n == 0) continue;
        std::string first(tokens[0]);
        StrFunc::to_upper(first);
        // Only the header record chooses the layout; a later record starting
        // with "#mk" is an ordinary record of the chosen one.
        if (j == 0 && first == "#MK") blk.by_marker = true;
        if (first == "*MARKEREND*") {
            check_record_count(blk, j > 0 ? j - 1 : 0, pop);
            check_codes(blk, pop);
            lay_out(blk, pop);
            return;
        }
        if (j == 0) {
            header_record(tokens, n, pop, blk);
        } else {
            data_record(tokens, n, j, first, pop, blk);
        }
        ++j;
    }
    throw "Can not find the key word \"*MarkerEnd*\" in data file!";
}
