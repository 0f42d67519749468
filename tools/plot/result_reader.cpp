/*
 * Turns the text of a result file into a result_file in one forward pass. parse_result looks at
 * the first token of a block and calls the reader for it, which fills that block in the latest
 * trait. All readers move the same line_cursor, so where each one stops matters: blocks of known
 * length end on their last line, while peak lists and effect tables end on the line after, since
 * only that line shows that the rows are over. The readers set `present` after their checks, and
 * the code after a check relies on in.fail not returning.
 */
#include "tools/plot/result_reader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mapping/result_blocks.h"
#include "tools/plot/line_cursor.h"

namespace {

namespace blocks = ResultBlocks;

// A string shorter than the prefix compares as different, so no length test is needed first.
bool starts_with(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Signs, blanks and the empty string do not pass, so "-4" and "" are refused before integer_of
// sees them.
bool is_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Gives an empty string when `from` is at or past the end, which start_trait uses to notice a
// missing name.
std::string join(const std::vector<std::string>& t, std::size_t from) {
    std::string s;
    for (std::size_t i = from; i < t.size(); ++i) s += (i > from ? " " : "") + t[i];
    return s;
}

// Moves to the next line and checks that its first token is `label` (and, when
// `alone`, that nothing follows it). Returns the line's tokens.
std::vector<std::string> expect(line_cursor& in, const char* label, const char* after, bool alone) {
    // `after` serves the message alone: it names the item before, so the user can find the place
    // where the file went wrong.
    in.advance();
    const std::vector<std::string> t = in.tokens();
    if (t.empty() || t[0] != label)
        in.fail(std::string("expected \"") + label + "\" after \"" + after + "\" (is the file cut short?)");
    if (alone && t.size() > 1) in.fail(std::string("unexpected text after \"") + label + "\"");
    return t;
}

// "_critical_value X" style line: the number after the label.
double critical_after(line_cursor& in, const char* label, const char* after) {
    const std::vector<std::string> t = expect(in, label, after, false);
    if (t.size() != 2) in.fail(std::string("expected one number after \"") + label + "\"");
    return in.number_of(t[1], label);
}

// A line that is only a list closed by ";". Moves to it first.
std::vector<std::string> next_list(line_cursor& in, const char* what) {
    // The end of the file is tested before the list is read, so that the message can say which
    // part is missing. The list starts at token 0 because the line has no label to step over;
    // label lines use 1.
    in.advance();
    if (in.at_end()) in.fail(std::string("the file ends before ") + what);
    return in.list(0, true, what);
}

// Parallel lists are later walked with a single index, so a count that differs has to stop the
// reading here. Eleven values for twelve intervals give "11 F values for 12 intervals".
template <typename T>
void same_length(const line_cursor& in, const std::vector<T>& v, std::size_t n, const char* what, const char* of) {
    if (v.size() != n) in.fail(std::to_string(v.size()) + " " + what + " for " + std::to_string(n) + " " + of);
}

// Reads a locus head from t[at..]: "C-K", "LEFT-RIGHT", position and, with
// `with_range`, "LOW-HIGH". Advances `at` past it.
locus_head read_locus(const line_cursor& in, const std::vector<std::string>& t, std::size_t& at, bool with_range) {
    // In a row with two loci and ranges the second call starts with `at` at 4, so the row must
    // have at least 8 cells.
    const std::size_t need = with_range ? 4 : 3;
    if (t.size() < at + need) in.fail("the row is too short for its locus cells");
    locus_head h;
    h.label = t[at];
    // "1-4" splits into chromosome 1 and interval 4. "1-4-2" is refused, since the part after the
    // first dash, "4-2", is not all digits.
    const std::size_t dash = h.label.find('-');
    if (dash == std::string::npos || !is_digits(h.label.substr(0, dash)) || !is_digits(h.label.substr(dash + 1)))
        in.fail("\"" + h.label + "\" is not a chromosome-interval label such as 1-4");
    h.chr = in.integer_of(h.label.substr(0, dash), "chromosome number");
    h.interval_on_chr = in.integer_of(h.label.substr(dash + 1), "interval number");
    // "0-3" passes the digit test and is stopped here. Later code subtracts 1 from the chromosome
    // to index the axis, which needs at least 1.
    if (h.chr < 1 || h.interval_on_chr < 1) in.fail("\"" + h.label + "\": chromosome and interval count from 1");
    h.flanks = t[at + 1];
    h.position = in.number_of(t[at + 2], "position");
    if (with_range) {
        const std::string& r = t[at + 3];
        // The search starts at the second character, so a leading minus counts as the sign of the
        // lower bound: "-0.5-10.0" splits into -0.5 and 10.0.
        const std::size_t d = r.find('-', 1);
        if (d == std::string::npos) in.fail("\"" + r + "\" is not a support interval such as 30.0-40.0");
        h.has_range = true;
        h.lower = in.number_of(r.substr(0, d), "support interval");
        h.upper = in.number_of(r.substr(d + 1), "support interval");
    }
    // The caller's index now stands on the next locus or, after the last one, on the first value
    // cell.
    at += need;
    return h;
}

// Rows have no end mark of their own. A blank line, the end of the file or a token starting with
// '_' closes them; a row cannot look like a label, because it starts with a chromosome number.
bool ends_block(const line_cursor& in) {
    if (in.at_end()) return true;
    const std::vector<std::string> t = in.tokens();
    return t.empty() || t[0][0] == '_';
}

// ---- blocks; each starts on its label line and ends on its last line ----

void read_selection(line_cursor& in, selection_block& b) {
    b.selected = in.integers_of(in.list(1, false, blocks::selected_interval), "selected interval");
    expect(in, blocks::plot_interval, blocks::selected_interval, true);
    b.critical = critical_after(in, blocks::critical_value, blocks::plot_interval);
    expect(in, blocks::interval, blocks::critical_value, false);
    b.intervals = in.integers_of(in.list(1, true, blocks::interval), "interval");
    b.F = in.numbers_of(next_list(in, "the interval F values"), "interval F value");
    same_length(in, b.F, b.intervals.size(), "F values", "intervals");
    // Every chosen interval must be a candidate, so that it has an F value to go with it. An empty
    // selection passes.
    for (int g : b.selected)
        if (std::find(b.intervals.begin(), b.intervals.end(), g) == b.intervals.end())
            in.fail("the selected interval " + std::to_string(g) + " is not among the intervals");
    b.present = true;
}

// The block does not state its own size. Its matrix runs over the candidates of the selection
// block in both directions, so that block must come earlier in the same trait.
void read_interaction(line_cursor& in, interaction_block& b, const selection_block& sel) {
    if (!sel.present)
        in.fail(std::string("\"") + blocks::plot_interval_interaction + "\" without the selection block before it");
    b.critical = critical_after(in, blocks::critical_value_2d, blocks::plot_interval_interaction);
    expect(in, blocks::pair_interval_i, blocks::critical_value_2d, false);
    b.pair_i = in.integers_of(in.list(1, true, blocks::pair_interval_i), "interval");
    expect(in, blocks::pair_interval_j, blocks::pair_interval_i, false);
    b.pair_j = in.integers_of(in.list(1, true, blocks::pair_interval_j), "interval");
    same_length(in, b.pair_j, b.pair_i.size(), "second intervals", "first intervals");
    const std::size_t n = sel.intervals.size();
    // Each row is written in full, with zeros in the lower triangle: 12 candidates mean 12 lines
    // of 12 values.
    for (std::size_t r = 0; r < n; ++r) {
        b.F.push_back(in.numbers_of(next_list(in, "a row of interval-pair F values"), "interval-pair F value"));
        same_length(in, b.F.back(), n, "values", "intervals");
    }
    b.present = true;
}

// The three lists have one entry per scan position, not per interval, so interval numbers repeat:
// intervals 3 3 4 with distances 0 1 0 are two positions in interval 3 and one in interval 4.
void read_scan(line_cursor& in, scan_block& b) {
    b.critical = critical_after(in, blocks::critical_value, blocks::plot_qtl);
    expect(in, blocks::interval, blocks::critical_value, false);
    b.interval = in.integers_of(in.list(1, true, blocks::interval), "interval");
    expect(in, blocks::distance, blocks::interval, false);
    b.pos = in.numbers_of(in.list(1, true, blocks::distance), "distance");
    same_length(in, b.pos, b.interval.size(), "distances", "scan positions");
    b.F = in.numbers_of(next_list(in, "the scan F values"), "F value");
    same_length(in, b.F, b.interval.size(), "F values", "scan positions");
    b.present = true;
}

// Unlike in the scan block, the labels stand alone on their lines and each list follows on the
// next, hence expect with `alone` set and then next_list.
void read_grid(line_cursor& in, grid_block& b) {
    b.critical = critical_after(in, blocks::critical_value, blocks::plot_epistasis);
    expect(in, blocks::interval_i, blocks::critical_value, true);
    b.row_interval = in.integers_of(next_list(in, "the row intervals"), "interval");
    expect(in, blocks::interval_j, "the row intervals", true);
    b.col_interval = in.integers_of(next_list(in, "the column intervals"), "interval");
    expect(in, blocks::distance_i, "the column intervals", true);
    b.row_pos = in.numbers_of(next_list(in, "the row distances"), "distance");
    same_length(in, b.row_pos, b.row_interval.size(), "row distances", "row intervals");
    expect(in, blocks::distance_j, "the row distances", true);
    b.col_pos = in.numbers_of(next_list(in, "the column distances"), "distance");
    same_length(in, b.col_pos, b.col_interval.size(), "column distances", "column intervals");
    // Both sizes come from the interval lists read above: 3 row intervals and 5 column intervals
    // require 3 lines of 5 values.
    for (std::size_t r = 0; r < b.row_interval.size(); ++r) {
        b.F.push_back(in.numbers_of(next_list(in, "a row of the 2D grid"), "F value"));
        same_length(in, b.F.back(), b.col_interval.size(), "values", "grid columns");
    }
    b.present = true;
}

// Rows of an all-peaks list: `loci` locus heads without range and the F.
void read_peak_rows(line_cursor& in, peak_list& b, int loci, const std::string& first_title) {
    in.advance();
    const std::vector<std::string> head = in.tokens();
    // Only the first title is compared. It is enough to tell the title line from a row or from the
    // next label.
    if (head.empty() || head[0] != first_title)
        in.fail("expected the title line of the peak list (\"" + first_title + " ...\")");
    while (true) {
        // The cursor is on the title line or on a finished row at this point, so it moves before
        // the test. At the break it stands on the first line that is not part of the list.
        in.advance();
        if (ends_block(in)) break;
        const std::vector<std::string> t = in.tokens();
        effect_row row;
        row.line = in.number();
        std::size_t at = 0;
        for (int k = 0; k < loci; ++k) row.loci.push_back(read_locus(in, t, at, false));
        // `at` is 3 after one locus and 6 after two, so a peak row has exactly 4 or 7 cells.
        if (t.size() != at + 1) in.fail("expected one F value after the locus cells of a peak");
        // The value is dropped; the call is there to refuse text that is not a number, because the
        // cell is kept as text and converted only when it is drawn.
        in.number_of(t[at], "peak F value");
        row.cells.push_back(t[at]);
        b.rows.push_back(row);
    }
    // A list with a title line and no rows is accepted and counts as present.
    b.present = true;
}

void read_peaks_1d(line_cursor& in, peak_list& b) {
    b.critical = critical_after(in, blocks::critical_value, blocks::all_peaks_1d);
    read_peak_rows(in, b, 1, blocks::locus_titles[0]);
}

void read_peaks_2d(line_cursor& in, peak_list& b) {
    in.advance();
    const std::vector<std::string> t = in.tokens();
    // The label and the number are written without a blank between them.
    if (t.size() != 1 || !starts_with(t[0], blocks::critval_value))
        in.fail(std::string("expected \"") + blocks::critval_value + "\" and the critical value after \"" +
                blocks::all_peaks_2d + "\"");
    // starts_with has shown that the token is at least as long as the label, so substr stays in
    // range.
    b.critical = in.number_of(t[0].substr(blocks::length(blocks::critval_value)), blocks::critval_value);
    read_peak_rows(in, b, 2, blocks::locus_titles[0] + std::string(blocks::first_locus));
}

// Reads the title line and then the rows, for one or two loci. The cursor ends on the line after
// the last row.
void read_effects(line_cursor& in, effect_table& b, int loci, const char* label) {
    // The row-head titles: those of one locus, or each with the suffix of
    // the first and then of the second locus.
    std::vector<std::string> head_titles;
    if (loci == 1)
        head_titles.assign(std::begin(blocks::locus_titles), std::end(blocks::locus_titles));
    else
        for (const char* s : {blocks::first_locus, blocks::second_locus})
            for (const char* title : blocks::locus_titles) head_titles.push_back(title + std::string(s));
    const std::size_t n_head = head_titles.size();
    in.advance();
    if (in.at_end()) in.fail(std::string("the file ends before the title line of \"") + label + "\"");
    const std::vector<std::string> head = in.list(0, true, "the effect table titles");
    // The size is tested before the title is read, so a short title line gives a message instead
    // of a read past the end. After the loop `head` has at least n_head entries, which the assign
    // below depends on.
    for (std::size_t k = 0; k < n_head; ++k)
        if (head.size() <= k || head[k] != head_titles[k])
            in.fail(std::string("expected the title \"") + head_titles[k] + "\" in the title line of \"" + label +
                    "\"");
    // The titles left over name the value cells. They are stored as found and not compared with a
    // fixed set.
    b.titles.assign(head.begin() + static_cast<std::ptrdiff_t>(n_head), head.end());
    while (true) {
        in.advance();
        if (ends_block(in)) break;
        const std::vector<std::string> t = in.list(0, true, "an effect table row");
        effect_row row;
        row.line = in.number();
        std::size_t at = 0;
        for (int k = 0; k < loci; ++k) row.loci.push_back(read_locus(in, t, at, true));
        // `at` is 4 after one locus and 8 after two; the rest of the row is kept as text.
        row.cells.assign(t.begin() + static_cast<std::ptrdiff_t>(at), t.end());
        b.rows.push_back(row);
    }
    b.present = true;
}

// Accepts both forms of the line. "_trait 2 height" has the number as its second token and the
// name from the third; "_trait2 height" has the number joined to the label and the name from the
// second.
void start_trait(line_cursor& in, result_file& file) {
    const std::vector<std::string> t = in.tokens();
    trait_result tr;
    tr.line = in.number();
    std::size_t name_at = 1;
    std::string number_text;
    if (t[0] == blocks::trait) {
        if (t.size() < 2) in.fail(std::string("no trait number after \"") + blocks::trait + "\"");
        number_text = t[1];
        name_at = 2;
    } else {
        number_text = t[0].substr(blocks::length(blocks::trait));
        tr.epistasis_layout = true;
    }
    // This matters for the form with a blank, since parse_result has already checked the digits of
    // the joined form.
    if (!is_digits(number_text)) in.fail("\"" + number_text + "\" is not a trait number");
    tr.number = in.integer_of(number_text, "trait number");
    // A run of some traits (--traits) writes the blocks of those traits
    // alone, under their numbers in the data file, in ascending order.
    if (tr.number < 1) in.fail("trait " + number_text + ": trait numbers start at 1");
    // The numbers must rise strictly, so a repeated trait is refused too: 1, 3, 7 passes and 3, 3
    // does not.
    if (!file.traits.empty() && tr.number <= file.traits.back().number)
        in.fail("trait " + number_text + " after trait " + std::to_string(file.traits.back().number) +
                ": the traits of a result file are in ascending order");
    tr.name = join(t, name_at);
    if (tr.name.empty()) in.fail("no trait name after the trait number");
    // The blocks that follow are read into this entry through file.traits.back().
    file.traits.push_back(tr);
}

// The block types share no base class, only a `present` member, hence the template. Several
// readers append their rows, so a second block would be mixed with the first.
template <typename Block>
void once(line_cursor& in, const Block& b, const std::string& label, const trait_result& tr) {
    if (b.present) in.fail("a second \"" + label + "\" block in trait " + std::to_string(tr.number));
}

}  // namespace

namespace ResultReader {

result_file read_result_file(const std::string& file_name) {
    std::ifstream f(file_name);
    // What is thrown is a std::string, so a handler for std::exception does not catch it.
    if (!f) throw "Can not open the result file \"" + file_name + "\"!";
    return parse_result(f, file_name);
}

result_file parse_result(std::istream& stream, const std::string& file_name) {
    line_cursor in(stream, file_name);
    result_file file;
    file.file_name = file_name;
    while (true) {
        in.skip_blank_lines();
        if (in.at_end()) break;
        const std::string head = in.tokens()[0];
        // A longer word that merely begins with the trait label is not taken for a trait line,
        // because digits alone may follow the label.
        if (head == blocks::trait ||
            (starts_with(head, blocks::trait) && is_digits(head.substr(blocks::length(blocks::trait))))) {
            start_trait(in, file);
            in.advance();
            continue;
        }
        // Tested before the check for a first trait, so that someone who gives the wrong file is
        // told which file it is and not just that a trait line is missing.
        if (head == blocks::qtl_heritability || head == blocks::epistasis_heritability ||
            starts_with(head, blocks::variance_components) || starts_with(head, blocks::epi_variance_components))
            in.fail("this is the heritability file that goes with a result file; give the result file itself");
        if (file.traits.empty())
            in.fail(std::string("expected a \"") + blocks::trait +
                    "\" line first; is this a result file of harrowvine-seed?");
        // The reference holds for this round only: start_trait may move the traits when it adds
        // one, so it is fetched again for each block.
        trait_result& tr = file.traits.back();
        if (head == blocks::selected_interval) {
            once(in, tr.selection, head, tr);
            read_selection(in, tr.selection);
        } else if (head == blocks::plot_interval_interaction && in.tokens().size() == 1) {
            once(in, tr.interaction, head, tr);
            read_interaction(in, tr.interaction, tr.selection);
        } else if (head == blocks::plot_qtl && in.tokens().size() == 1) {
            once(in, tr.scan, head, tr);
            read_scan(in, tr.scan);
        } else if (head == blocks::plot_epistasis && in.tokens().size() == 1) {
            once(in, tr.grid, head, tr);
            read_grid(in, tr.grid);
        } else if (head == blocks::all_peaks_1d && in.tokens().size() == 1) {
            once(in, tr.peaks_1d, head, tr);
            read_peaks_1d(in, tr.peaks_1d);
            continue;  // the list ends on the line after it
        } else if (head == blocks::all_peaks_2d && in.tokens().size() == 1) {
            once(in, tr.peaks_2d, head, tr);
            read_peaks_2d(in, tr.peaks_2d);
            continue;
        } else if (head == blocks::qtl_effect && in.tokens().size() == 1) {
            once(in, tr.qtl_effects, head, tr);
            read_effects(in, tr.qtl_effects, 1, blocks::qtl_effect);
            continue;
        } else if (head == blocks::epistasis_effect && in.tokens().size() == 1) {
            once(in, tr.epistasis_effects, head, tr);
            read_effects(in, tr.epistasis_effects, 2, blocks::epistasis_effect);
            continue;
        } else {
            in.fail("\"" + head + "\" does not start any block of a result file");
        }
        // Reached after the blocks whose readers stop on their last line. The peak lists and
        // effect tables skip it with continue, as they already stand on the next line, and one
        // more step would lose the label there.
        in.advance();
    }
    // Reached with no trait when the input is empty or holds only blank lines; other text before a
    // trait line has failed in the loop.
    if (file.traits.empty())
        in.fail(std::string("no \"") + blocks::trait + "\" line; is this a result file of harrowvine-seed?");
    return file;
}

}  // namespace ResultReader
