/*
 * Turns the text of a heritability file into per-trait records, and stops with a thrown
 * std::string at the first line that breaks the layout. One reader object walks a line cursor
 * forward once. Its main loop looks at the first word of a line and hands over to the parser of
 * that block, which adds to the latest trait. Each parser leaves the cursor at an agreed place,
 * and error messages take their line number from that same cursor. Numbers are checked but stored
 * as the text that was read.
 */
#include "tools/tables/companion_file.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "mapping/result_blocks.h"
#include "tools/plot/line_cursor.h"

namespace {

namespace blocks = ResultBlocks;

// A string shorter than the prefix is simply unequal, since compare clips the range to the
// characters present.
bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The whole token has to be used up by strtod: "0.35" and "1e-5" pass, "0.35x" stops at the x and
// fails. The empty string is refused first because strtod would consume nothing and still end on
// the terminator.
bool is_number(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return *end == '\0';
}

// Holds the cursor shared by the block parsers, so the order in which they advance it is part of
// their contract. An instance serves for one run, as the cursor only moves forward here.
class reader {
public:
    reader(std::istream& in, const std::string& name) : in_(in, name), name_(name) {}

    companion_file run() {
        companion_file f;
        f.file_name = name_;
        while (true) {
            in_.skip_blank_lines();
            if (in_.at_end()) break;
            const std::vector<std::string> t = in_.tokens();
            const std::string& head = t[0];
            // The trait test comes first and the empty test second, so the branches below can call
            // f.traits.back() knowing that a trait exists.
            if (starts_with(head, blocks::trait)) {
                start_trait(f, t);
            } else if (f.traits.empty()) {
                fail(std::string("expected a \"") + blocks::trait +
                     "\" line first; is this the heritability file of a harrowvine-seed run?");
            } else if (head == blocks::qtl_heritability && t.size() == 1) {
                rows(f.traits.back().qtl_rows, blocks::locus_titles[0], 1);
                // rows() has already moved to the line that ended its table. Advancing again would
                // skip that line, which may be the heading of the next block.
                continue;
            } else if (head == blocks::epistasis_heritability && t.size() == 1) {
                rows(f.traits.back().pair_rows, blocks::locus_titles[0] + std::string(blocks::first_locus), 2);
                // Same as above: the cursor already stands on an unread line.
                continue;
            } else if (starts_with(head, blocks::variance_components) ||
                       starts_with(head, blocks::epi_variance_components)) {
                variance(f.traits.back());
            } else {
                fail("\"" + head + "\" does not start any block of a heritability file");
            }
            // start_trait() and variance() finish on the last line they used, so the step past it
            // is made here.
            in_.advance();
        }
        if (f.traits.empty())
            fail(std::string("no \"") + blocks::trait +
                 "\" line; is this the heritability file of a harrowvine-seed run?");
        return f;
    }

private:
    // Reports the cursor's current position, so call it before advancing past the line at fault.
    [[noreturn]] void fail(const std::string& message) const {
        if (in_.at_end()) throw "The heritability file \"" + name_ + "\", at the end of the file: " + message;
        throw "The heritability file \"" + name_ + "\", line " + std::to_string(in_.number()) + ": " + message;
    }

    void start_trait(companion_file& f, const std::vector<std::string>& t) {
        companion_trait tr;
        std::string number = t[0].substr(blocks::length(blocks::trait));
        std::size_t name_at = 1;
        // The number may be attached to the label or stand as the next word. When attached, the
        // name starts at token 1; when separate, at token 2.
        if (number.empty() && t.size() > 1) {
            number = t[1];
            name_at = 2;
        }
        if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            fail("\"" + number + "\" is not a trait number");
        tr.number = std::atoi(number.c_str());
        // The traits of the run (all, or those of --traits), ascending.
        if (tr.number < 1) fail("trait " + number + ": trait numbers start at 1");
        // Strictly ascending order also rules out a repeated trait, while gaps such as 1, 3 are
        // accepted.
        if (!f.traits.empty() && tr.number <= f.traits.back().number)
            fail("trait " + number + " after trait " + std::to_string(f.traits.back().number) +
                 ": the traits of a heritability file are in ascending order");
        for (std::size_t i = name_at; i < t.size(); ++i) tr.name += (i > name_at ? " " : "") + t[i];
        if (tr.name.empty()) fail("no trait name after the trait number");
        f.traits.push_back(tr);
    }

    // "h^2(Am)" -> "Am"; "V(Am)/V(P)" -> "Am".
    std::string inside(const std::string& title, const char* open) const {
        const std::size_t a = title.find(open), b = title.find(')');
        // The opening text must be at the very start and at least one character must stand before
        // the first ")". For "h^2(Am)" the opening has length 4 and ")" is at 6, giving the 2
        // characters "Am"; "h^2()" fails because 4 <= 4.
        if (a != 0 || b == std::string::npos || b <= a + std::char_traits<char>::length(open))
            fail("\"" + title + "\" is not a heritability title");
        return title.substr(std::char_traits<char>::length(open), b - std::char_traits<char>::length(open));
    }

    // A title line and its rows: `loci` labels, then one value per title.
    void rows(std::vector<heritability_row>& out, const std::string& first_title, std::size_t loci) {
        in_.advance();
        const std::vector<std::string> head = in_.tokens();
        // At least one effect title is required after the locus titles.
        if (head.size() <= loci || head[0] != first_title)
            fail("expected the title line (\"" + first_title + " ...\")");
        std::vector<std::string> effects;
        for (std::size_t i = loci; i < head.size(); ++i) effects.push_back(inside(head[i], "h^2("));
        while (true) {
            in_.advance();
            if (in_.at_end()) break;
            const std::vector<std::string> t = in_.tokens();
            // A blank line or one starting with "_" closes the table and stays current for run().
            // An empty token list must be tested before t[0] is touched.
            if (t.empty() || t[0][0] == '_') break;
            if (t.size() != loci + effects.size())
                fail("expected " + std::to_string(loci) + " QTL labels and " + std::to_string(effects.size()) +
                     " heritabilities");
            heritability_row r;
            // Kept so that later messages can point to the row.
            r.line = in_.number();
            r.qtl_i = t[0];
            if (loci == 2) r.qtl_j = t[1];
            r.effects = effects;
            for (std::size_t i = loci; i < t.size(); ++i) {
                if (!is_number(t[i])) fail("\"" + t[i] + "\" is not a number");
                r.values.push_back(t[i]);
            }
            out.push_back(r);
        }
    }

    // The number after `label` in the summary line.
    std::string after(const std::string& line, const std::string& label) const {
        const std::size_t at = line.find(label);
        if (at == std::string::npos) fail("\"" + label + "\" is missing from the variance-components line");
        std::size_t from = line.find_first_not_of(" \t", at + label.size());
        // Stopping at ")" as well as at blanks lets a value be the last thing in parentheses: "
        // 0.35)" gives "0.35". If nothing follows the label, from is npos and the empty v fails
        // the number check.
        const std::size_t to = line.find_first_of(" \t)", from);
        const std::string v = from == std::string::npos ? "" : line.substr(from, to - from);
        if (!is_number(v)) fail("no number after \"" + label + "\"");
        return v;
    }

    // Reads three consecutive lines: the summary, the share titles and the share values. A second
    // block is refused because the shares would be appended to the first ones.
    void variance(companion_trait& tr) {
        if (tr.has_variance) fail("a second variance-components block in trait " + std::to_string(tr.number));
        const std::string line = in_.text();
        tr.mean = after(line, blocks::population_mean);
        tr.phenotypic_variance = after(line, blocks::phenotypic_variance);
        tr.total_heritability = after(line, blocks::total_heritability);
        in_.advance();
        if (in_.at_end()) fail("the file ends before the titles of the variance components");
        for (const std::string& title : in_.tokens()) {
            std::string s = inside(title, "V(");
            tr.shares.push_back(s);
        }
        in_.advance();
        if (in_.at_end()) fail("the file ends before the values of the variance components");
        const std::vector<std::string> v = in_.tokens();
        // Keeps shares and share_values parallel, so one index serves both.
        if (v.size() != tr.shares.size())
            fail(std::to_string(v.size()) + " values for " + std::to_string(tr.shares.size()) + " titles");
        for (const std::string& x : v)
            if (!is_number(x)) fail("\"" + x + "\" is not a number");
        tr.share_values = v;
        tr.has_variance = true;
    }

    line_cursor in_;
    std::string name_;
};

}  // namespace

namespace CompanionReader {

companion_file parse(std::istream& in, const std::string& file_name) { return reader(in, file_name).run(); }

companion_file read(const std::string& file_name) {
    std::ifstream f(file_name);
    // Tested here because parse() would see an unopened stream as a file without a trait line and
    // report the wrong cause.
    if (!f) throw "Can not open the heritability file \"" + file_name + "\"!";
    return parse(f, file_name);
}

}  // namespace CompanionReader
