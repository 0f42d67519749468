/*
 * Reads the tables of a run's record from its folder and condenses them into a short text for the
 * reader. read_record loads the files as raw text, and record_summary parses them into header and
 * rows and joins them by comparing the trait, QTL and pair cells as strings. Cells are looked up
 * by column name, with "NA" standing for whatever is absent, so a missing optional table or column
 * shortens or blanks the text instead of stopping it.
 */
#include "mapping/record_summary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mapping/result_record.h"
#include "mapping/result_writer.h"

namespace fs = std::filesystem;

namespace {

// The pattern must contain exactly one conversion for a double. The buffer limits the result to 63
// characters; a longer one is cut.
std::string format(const char* pattern, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, v);
    return buf;
}

// "NA" becomes NaN so that callers can test for it with isnan. Other text goes to strtod, which
// returns 0 when it finds no number, so an empty cell reads as 0.
double value(const std::string& s) { return s == "NA" ? std::nan("") : std::strtod(s.c_str(), nullptr); }

// A p-value as a reader wants it: three significant digits, exponent form
// below 0.001; where it underflows, 10^-x from its -log10.
std::string p_text(double p, double neg_log10_p) {
    if (std::isnan(p)) return "NA";
    // Rounding up gives the exponent of the scientific form: a -log10 of 350.2 is 6.3e-351 and
    // prints as "1e-351". Without a finite -log10 the zero falls through to the next line and
    // prints as "0".
    if (p == 0 && std::isfinite(neg_log10_p)) return "1e-" + format("%.0f", std::ceil(neg_log10_p));
    return p < 0.001 ? format("%.3g", p) : format("%.4f", p);
}

// Cells of a row by column name.
struct row_view {
    // A view holds references only, so the table and the row must outlive it.
    const record_table& t;
    const std::vector<std::string>& r;
    std::string operator[](const std::string& name) const {
        // An unknown column gives -1, and a row may have fewer cells than the header; both read as
        // "NA" instead of indexing outside the row.
        const int c = t.column(name);
        return c >= 0 && c < static_cast<int>(r.size()) ? r[c] : std::string("NA");
    }
};

// "largest effect Am 0.9297 (p 4.83e-23, PVE 16.8 %)" of the effect rows of one
// QTL or pair (main effects only): the significant effect of the largest
// size, or the largest effect when none is significant.
std::string largest_effect(const record_table& effects, const std::string& trait, const std::string& key,
                           const std::string& id) {
    // The largest significant effect, or the largest of all when none is.
    const std::vector<std::string>* best = nullptr;
    // The first pass admits significant effects only; the second, over all of them, runs just when
    // the first found nothing. A significant effect of 0.3 is thus preferred to a larger one of
    // 0.8 that is not significant.
    for (const bool significant_only : {true, false}) {
        for (const std::vector<std::string>& r : effects.rows) {
            const row_view v{effects, r};
            // Rows with an environment are interaction levels; the "NA" in that column marks a
            // main effect.
            if (v["trait"] != trait || v[key] != id || v["environment"] != "NA") continue;
            if (significant_only && v["significant"] != "TRUE") continue;
            // Sizes are compared without sign, so -1.2 beats 0.9, while the printed estimate keeps
            // its sign. The strict comparison leaves the earlier row in place on a tie.
            if (!best || std::fabs(value(v["estimate"])) > std::fabs(value(row_view{effects, *best}["estimate"])))
                best = &r;
        }
        if (best) break;
    }
    // No matching row, for instance because the effects table is absent, gives an empty text that
    // the caller can append as it is.
    if (!best) return "";
    const row_view v{effects, *best};
    const double pve = value(v["pve"]);
    return "largest effect " + v["effect"] + " " + format("%.4g", value(v["estimate"])) + " (p " +
           p_text(value(v["p"]), value(v["neg_log10_p"])) + ", PVE " +
           (std::isnan(pve) ? std::string("NA") : format("%.1f", pve) + " %") + ")";
}

// The line under a QTL or pair whose row the result file's effect table
// leaves out: why (the record's left_out_reason, in the words of the note on
// standard error) and its joint test. Empty for a row in the table.
std::string left_out_line(const row_view& v) {
    // The result carries its own line break, or is empty, so the caller appends it right after the
    // row's line without a test. A reason code not known here is printed as it stands rather than
    // dropped.
    if (v["in_result_file"] == "TRUE") return "";
    const std::string reason = v["left_out_reason"];
    std::string why;
    if (reason == "no_effect_below_sl_qtl")
        why = ": none of its effect or level p-values is below _SL_QTL";
    else if (reason == "joint_test_not_significant")
        why = ": its effects and environment levels together are not significant";
    else if (reason != "NA")
        why = ": " + reason;
    std::string joint;
    // A joint F of "NA" arrives as NaN, and the whole parenthesis is then left out.
    const double F = value(v["joint_F"]);
    if (!std::isnan(F))
        joint = " (joint F " + format("%.2f", F) + " on " + format("%.0f", value(v["joint_df1"])) + " and " +
                format("%.1f", value(v["joint_df2"])) + " df, critical F " +
                format("%.2f", value(v["joint_critical_F"])) + ")";
    return "    not in the result file's table" + why + joint + "\n";
}

// Finds a table by file name, relying on tables[i] being parsed from record[i]. The result refers
// into the vector, which must not grow or be destroyed while it is in use.
const record_table& table_of(const std::vector<record_table>& tables, const std::vector<record_file>& record,
                             const char* name) {
    for (std::size_t i = 0; i < record.size(); ++i)
        if (record[i].name == name) return tables[i];
    // Static, so that the returned reference stays valid. The loops over a missing table's rows
    // simply do not run.
    static const record_table none;
    return none;
}

}  // namespace

int record_table::column(const std::string& name) const {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return static_cast<int>(i);
    return -1;
}

// Splits on tabs without any quoting or escaping; the first line becomes the header.
record_table parse_record_table(const std::string& text) {
    record_table t;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // Starting with one empty cell makes n tabs give n + 1 cells, so empty cells keep their
        // place: a, tab, tab, b gives "a", "" and "b". A blank line after the header counts as a
        // row with one empty cell.
        std::vector<std::string> cells(1);
        for (char c : line) {
            if (c == '\t')
                cells.emplace_back();
            else
                cells.back() += c;
        }
        if (first)
            t.header = std::move(cells);
        else
            t.rows.push_back(std::move(cells));
        first = false;
    }
    return t;
}

// Returns the tables found, in the order of RecordColumns::tables(). Errors are thrown as
// std::string, so a handler for std::exception does not catch them.
std::vector<record_file> read_record(const std::string& folder) {
    std::vector<record_file> out;
    for (const std::string& name : RecordColumns::tables()) {
        const fs::path path = fs::path(folder) / name;
        std::error_code ec;
        // The overload with an error code returns false for a path that can not be examined, where
        // the other one would throw a filesystem exception.
        if (!fs::is_regular_file(path, ec)) {
            // The traits are the one table every record has.
            if (std::string(name) == "traits.tsv") throw "Can not read the record \"" + folder + "\"!";
            continue;
        }
        std::ifstream f(path, std::ios::binary);
        std::ostringstream text;
        text << f.rdbuf();
        // Tests the file stream, which is in a failed state when the file could not be opened.
        if (!f) throw "Can not read the record \"" + folder + "\"!";
        out.push_back({name, text.str()});
    }
    return out;
}

std::string record_summary(const std::vector<record_file>& record, const std::string& result_name) {
    std::vector<record_table> tables;
    // All tables are parsed before references to them are taken below; a later push_back could
    // move them and leave the references dangling.
    for (const record_file& f : record) tables.push_back(parse_record_table(f.text));
    const record_table& traits = table_of(tables, record, "traits.tsv");
    const record_table& qtl = table_of(tables, record, "qtl.tsv");
    const record_table& effects = table_of(tables, record, "qtl_effects.tsv");
    const record_table& pairs = table_of(tables, record, "pairs.tsv");
    const record_table& pair_effects = table_of(tables, record, "epistasis_effects.tsv");

    std::ostringstream out;
    out << "Summary of \"" << result_name << "\":\n";
    for (const std::vector<std::string>& tr : traits.rows) {
        const row_view t{traits, tr};
        const std::string trait = t["trait"];
        out << "Trait " << trait << " (" << t["trait_name"] << "), " << t["analysis"] << " analysis: " << t["qtl_count"]
            << " QTL";
        // The pair count is shown only if the analysis name contains "epistasis", while the pair
        // rows further down are listed whenever the table has some for this trait.
        if (t["analysis"].find("epistasis") != std::string::npos) out << ", " << t["pair_count"] << " epistatic pairs";
        out << "; critical F " << format("%.2f", value(t["critical_F"])) << " (LOD "
            << format("%.2f", value(t["critical_lod"])) << ") at the " << format("%g", 100 * value(t["sl_qtl"]))
            << " % level\n";
        // The effects are matched by the "qtl" cell, not by the label printed for the reader.
        for (const std::vector<std::string>& qr : qtl.rows) {
            const row_view q{qtl, qr};
            if (q["trait"] != trait) continue;
            out << "  QTL " << q["qtl_label"] << "  interval " << q["interval_code"] << " " << q["left_marker"] << "-"
                << q["right_marker"] << "  support " << format("%.1f", value(q["support_from"])) << "-"
                << format("%.1f", value(q["support_to"])) << " cM  F " << format("%.2f", value(q["F"])) << "  LOD "
                << format("%.2f", value(q["lod"])) << "  " << largest_effect(effects, trait, "qtl", q["qtl"]) << "\n"
                << left_out_line(q);
        }
        for (const std::vector<std::string>& pr : pairs.rows) {
            const row_view p{pairs, pr};
            if (p["trait"] != trait) continue;
            out << "  pair " << p["qtl_label_i"] << " x " << p["qtl_label_j"] << "  intervals " << p["interval_code_i"]
                << " x " << p["interval_code_j"] << "  " << largest_effect(pair_effects, trait, "pair", p["pair"])
                << "\n"
                << left_out_line(p);
        }
    }
    out << "Files:";
    std::error_code ec;
    // The names are derived from the result name and listed only if they exist on disk at this
    // moment, so the summary must be made after the files are written.
    for (const std::string& name :
         {result_name, heritability_file_name(result_name), prediction_file_name(result_name)})
        if (fs::is_regular_file(name, ec)) out << " " << name;
    if (fs::is_directory(record_folder_name(result_name), ec)) out << " " << record_folder_name(result_name) << "/";
    out << "\n";
    return out.str();
}
