/*
 * Builds the output tables from the record's own tables as text. Each record file is parsed once,
 * in the order of the record, and looked up by name. Effect rows are joined to their QTL or pair,
 * sorted along the genome and given mode and significance; the profile gains the critical values
 * of its trait; the rest is copied. Cells are fetched by column name and kept as text, and are
 * turned into numbers just for sorting and for comparing p with the level.
 */
#include "tools/tables/record_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>

#include "mapping/result_record.h"
#include "tools/tables/tsv.h"

namespace RecordTables {

namespace {

// The two lists must run in parallel, tables[i] being parsed from record[i]. An absent name gives
// an empty table; it is static so that the returned reference stays valid.
const record_table& find(const std::vector<record_table>& tables, const std::vector<record_file>& record,
                         const std::string& name) {
    for (std::size_t i = 0; i < record.size(); ++i)
        if (record[i].name == name) return tables[i];
    static const record_table none;
    return none;
}

// A column the table lacks and a row too short to reach it both give NA, so callers need not check
// either.
std::string cell(const record_table& t, const std::vector<std::string>& row, const std::string& name) {
    const int c = t.column(name);
    return c >= 0 && c < static_cast<int>(row.size()) ? row[c] : Tsv::na;
}

// NA becomes NaN, for which every less-than test is false; other text that is not a number reads
// as 0.
double number(const std::string& s) { return s == Tsv::na ? std::nan("") : std::strtod(s.c_str(), nullptr); }

// The text of a table with `columns` whose cells come from `value` per row.
template <typename Value>
std::string build(const std::vector<std::string>& columns, std::size_t rows, Value value) {
    tsv_table out(columns);
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<std::string> cells;
        for (const std::string& c : columns) cells.push_back(value(r, c));
        out.add(std::move(cells));
    }
    return out.text();
}

// Going through cell() fills short rows with NA up to the header's width.
std::string copy(const record_table& t) {
    return build(t.header, t.rows.size(), [&](std::size_t r, const std::string& c) { return cell(t, t.rows[r], c); });
}

// The effect columns of the record with the data's mode beside the environment.
std::vector<std::string> effect_columns_with_mode() {
    std::vector<std::string> columns = RecordColumns::effect();
    const auto env = std::find(columns.begin(), columns.end(), "environment");
    // Columns effect, environment, estimate become effect, environment, mode, estimate; without an
    // environment column the mode goes last.
    columns.insert(env == columns.end() ? columns.end() : env + 1, "mode");
    return columns;
}

// The effect rows of `effects` with the locus columns of their QTL or pair
// (`items`, joined on trait and `key`), in genome order of the loci.
std::string effect_table(const record_table& effects, const record_table& items, const std::string& key,
                         const std::vector<std::string>& suffixes, const std::string& mode, double level) {
    // Item numbers can repeat between traits, so the key holds both: item 3 of trait 2 is "2/3".
    // Should a key occur twice, the later row replaces the earlier one.
    std::map<std::string, std::size_t> item_of;
    for (std::size_t i = 0; i < items.rows.size(); ++i)
        item_of[cell(items, items.rows[i], "trait") + "/" + cell(items, items.rows[i], key)] = i;
    std::vector<std::string> columns = {"trait", "trait_name", key};
    for (const std::string& s : suffixes)
        for (const std::string& c : RecordColumns::locus()) columns.push_back(c + s);
    const std::vector<std::string> effect_columns = effect_columns_with_mode();
    columns.insert(columns.end(), effect_columns.begin(), effect_columns.end());

    // Points into items.rows, or is null when the effect row has no matching item.
    const auto item = [&](std::size_t r) -> const std::vector<std::string>* {
        const auto it =
            item_of.find(cell(effects, effects.rows[r], "trait") + "/" + cell(effects, effects.rows[r], key));
        return it == item_of.end() ? nullptr : &items.rows[it->second];
    };
    std::vector<std::size_t> order(effects.rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Traits compare as numbers, so 10 follows 9. Within a trait the first suffix whose positions
    // differ decides: pairs at 120.5/300.0 and 120.5/210.2 tie on the first locus and the second
    // pair goes first. The stable sort keeps the effects of one item in record order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double ta = number(cell(effects, effects.rows[a], "trait"));
        const double tb = number(cell(effects, effects.rows[b], "trait"));
        if (ta != tb) return ta < tb;
        const std::vector<std::string>* ia = item(a);
        const std::vector<std::string>* ib = item(b);
        if (!ia || !ib) return false;
        for (const std::string& s : suffixes) {
            const double ga = number(cell(items, *ia, "genome_position" + s));
            const double gb = number(cell(items, *ib, "genome_position" + s));
            if (ga != gb) return ga < gb;
        }
        return false;
    });
    return build(columns, order.size(), [&](std::size_t k, const std::string& c) {
        const std::size_t r = order[k];
        // Mode and significance are settled before the record's columns are asked, so they come
        // from the arguments even if the record has columns of those names.
        if (c == "mode") return mode;
        // The test is strict: p equal to the level gives FALSE, and so does a p or level that is
        // NaN.
        if (c == "significant")
            return std::string(number(cell(effects, effects.rows[r], "p")) < level ? "TRUE" : "FALSE");
        // The effect table's own cell wins over one of the same name in the item; the join
        // supplies the remaining locus columns, or NA without an item.
        if (effects.column(c) >= 0) return cell(effects, effects.rows[r], c);
        const std::vector<std::string>* i = item(r);
        return i ? cell(items, *i, c) : Tsv::na;
    });
}

}  // namespace

double effect_level(const std::vector<record_file>& record) {
    for (const record_file& f : record) {
        if (f.name != "traits.tsv") continue;
        const record_table t = parse_record_table(f.text);
        // The first row stands for the whole run. A missing column ends as NaN too, by way of NA.
        if (!t.rows.empty()) return number(cell(t, t.rows[0], "sl_effect"));
    }
    return std::nan("");
}

std::vector<std::pair<std::string, std::string>> tables(const std::vector<record_file>& record, const std::string& mode,
                                                        double level) {
    std::vector<record_table> parsed;
    for (const record_file& f : record) parsed.push_back(parse_record_table(f.text));
    const record_table& traits = find(parsed, record, "traits.tsv");
    bool epistasis = false;
    std::map<std::string, std::pair<std::string, std::string>> critical;  // per trait: F and LOD
    for (const std::vector<std::string>& r : traits.rows) {
        // One trait with epistasis in its analysis is enough to write both pair tables for the
        // whole result.
        epistasis = epistasis || cell(traits, r, "analysis").find("epistasis") != std::string::npos;
        critical[cell(traits, r, "trait")] = {cell(traits, r, "critical_F"), cell(traits, r, "critical_lod")};
    }

    std::vector<std::pair<std::string, std::string>> out;
    const record_table& qtl = find(parsed, record, "qtl.tsv");
    out.emplace_back("qtl_effects.tsv",
                     effect_table(find(parsed, record, "qtl_effects.tsv"), qtl, "qtl", {""}, mode, level));
    out.emplace_back("qtl.tsv", copy(qtl));
    if (epistasis) {
        const record_table& pairs = find(parsed, record, "pairs.tsv");
        out.emplace_back("epistasis_effects.tsv", effect_table(find(parsed, record, "epistasis_effects.tsv"), pairs,
                                                               "pair", {"_i", "_j"}, mode, level));
        out.emplace_back("pairs.tsv", copy(pairs));
    }
    const record_table& profile = find(parsed, record, "profile.tsv");
    // A profile without rows is left out altogether, unlike the copied tables below, which are
    // written even when empty.
    if (!profile.rows.empty()) {
        std::vector<std::string> columns = profile.header;
        columns.push_back("critical_F");
        columns.push_back("critical_lod");
        out.emplace_back("profile.tsv", build(columns, profile.rows.size(), [&](std::size_t r, const std::string& c) {
                             const std::vector<std::string>& row = profile.rows[r];
                             // Critical values belong to the trait, so each position of its
                             // profile repeats them.
                             if (c == "critical_F") return critical[cell(profile, row, "trait")].first;
                             if (c == "critical_lod") return critical[cell(profile, row, "trait")].second;
                             return cell(profile, row, c);
                         }));
    }
    for (const char* name : {"thresholds.tsv", "traits.tsv", "model_variances.tsv"})
        out.emplace_back(name, copy(find(parsed, record, name)));
    return out;
}

}  // namespace RecordTables
