/*
 * Turns a phenotype table into the parallel lists of a phenotype_set, where one index means the
 * same observation in the rows, the mothers, the fathers and each trait's values. The header is
 * settled first: columns are matched to their roles, and those without a role become traits. The
 * rows are then checked cell by cell, and the first fault throws with its row and column.
 */
#include "tools/import/phenotypes.h"

#include <cmath>
#include <unordered_set>

#include "input/parse_func.h"
#include "tools/import/import_error.h"
#include "tools/import/names.h"
#include "tools/import/table.h"

namespace hv_import {

namespace {

// No column has this index, so comparing a column with an absent environment or replication is
// simply false.
constexpr std::size_t none = static_cast<std::size_t>(-1);

std::size_t find_column(const table& t, const std::string& name) {
    for (std::size_t c = 0; c < t.header.cells.size(); ++c) {
        // Letter case is ignored, and the leftmost match wins.
        if (upper(t.header.cells[c]) == upper(name)) return c;
    }
    return none;
}

std::size_t required_column(const table& t, const std::string& name, const char* option) {
    const std::size_t c = find_column(t, name);
    if (c == none) {
        throw cell_error(t.file, t.header.row, "\"" + name + "\"",
                         "the header row has no such column (choose it with " + std::string(option) + ")");
    }
    return c;
}

std::size_t optional_column(const table& t, const std::string& name, const char* fallback, const char* option) {
    // A column named by the user must exist, but the fallback may be absent. Without
    // --environment, a table lacking an "environment" column is still read, and the result is
    // `none`.
    if (!name.empty()) return required_column(t, name, option);
    return find_column(t, fallback);
}

// Largest magnitude of a trait value the data file takes.
constexpr double max_value = 1e50;

}  // namespace

phenotype_set read_phenotypes(const std::string& file, const phenotype_columns& columns, std::ostream& log) {
    const table t = read_table(file);
    report_short_rows(t, log);
    phenotype_set p;
    p.file = file;
    const std::size_t mother = required_column(t, columns.mother, "--mother");
    const std::size_t father = required_column(t, columns.father, "--father");
    if (mother == father) {
        throw cell_error(file, t.header.row, t.column(mother), "the mother and the father column are the same");
    }
    const std::size_t env = optional_column(t, columns.environment, "environment", "--environment");
    const std::size_t rep = optional_column(t, columns.replication, "replication", "--replication");
    p.mother_column = t.column(mother);
    p.father_column = t.column(father);

    std::vector<std::size_t> traits;
    std::unordered_set<std::string> trait_seen;
    for (std::size_t c = 0; c < t.header.cells.size(); ++c) {
        // A column found through its fallback name is kept out of the traits as well, even when no
        // option named it.
        if (c == mother || c == father || c == env || c == rep) continue;
        const std::string& name = t.header.cells[c];
        const std::string fault = name_fault(name, false);
        if (!fault.empty()) throw cell_error(file, t.header.row, t.column(c), "trait column: " + fault);
        // Trait names are compared exactly, unlike the role columns, so "Yield" and "yield" are
        // two traits.
        if (!trait_seen.insert(name).second) {
            throw cell_error(file, t.header.row, t.column(c), "the trait \"" + shown(name) + "\" is named again");
        }
        traits.push_back(c);
        p.trait_names.push_back(name);
    }
    if (traits.empty()) throw cell_error(file, t.header.row, "-", "the header row names no trait column");
    if (t.rows.empty()) throw cell_error(file, t.header.row + 1, "-", "the table has no observation");
    // Values are held by trait first, then by observation; the lists must exist before the row
    // loop appends to them.
    p.values.assign(traits.size(), {});

    // `line` turns on the stricter rule for parents: "A-1" is refused as a mother but accepted as
    // an environment.
    auto label = [&](const table_row& r, std::size_t c, bool line) {
        const std::string fault = name_fault(r.cells[c], line);
        if (!fault.empty()) throw cell_error(file, r.row, t.column(c), fault);
        return r.cells[c];
    };
    for (const auto& r : t.rows) {
        p.rows.push_back(r.row);
        p.mothers.push_back(label(r, mother, true));
        p.fathers.push_back(label(r, father, true));
        if (env != none) p.environments.push_back(label(r, env, false));
        if (rep != none) p.replications.push_back(label(r, rep, false));
        for (std::size_t k = 0; k < traits.size(); ++k) {
            const std::string& text = r.cells[traits[k]];
            // All three spellings of a missing value become ".", and the row stays, so the lists
            // keep equal lengths.
            if (text.empty() || text == "." || text == "NA") {
                p.values[k].push_back(".");
                continue;
            }
            double v = 0;
            if (!ParseFunc::whole_double(text, v)) {
                throw cell_error(
                    file, r.row, t.column(traits[k]),
                    "the value \"" + shown(text) + "\" is not a number (a missing value is NA, . or empty)");
            }
            // Tests the magnitude, so large negative values are refused too, as a NaN would be.
            if (!(std::fabs(v) < max_value)) {
                throw cell_error(file, r.row, t.column(traits[k]), "the value \"" + shown(text) + "\" is too large");
            }
            // The text is stored as it was read, and `v` serves the checks only: "1.50" stays
            // "1.50".
            p.values[k].push_back(text);
        }
    }
    return p;
}

}  // namespace hv_import
