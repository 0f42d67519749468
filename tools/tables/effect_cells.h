// The value cells of a row of "_QTL_effect" or "_epistasis_effect" as named
// effects. The four analyses write four layouts:
//   single-locus       A_m SE P-Value A_Em SE P-Value D_m ... D_Em SE P-Value
//   with environments  Am P-Value Ae P-Value ... De P-Value, then AmE1 P-Value
//                      AmE2 P-Value ... AeE1 ... DeE2 P-Value (no SE cells)
//   epistasis          as single-locus (QTL table); AmAm SE P-Value AeAe ...
//   epistasis with     each effect followed by its environment cells: Am SE
//   environments       P-Value AmE1 P-Value AmE2 P-Value Ae ...; the title
//                      line lacks the SE titles although the cells are there
// Whatever the layout, effects come out with the same names (Am, Ae, Dm,
// De; AmAm, AeAe, AmAe, AeAm; their environment forms AmE, ..., AeAmE with an
// environment number from 1) in one order: the main effects in that order,
// then the environment forms by effect and environment.
#pragma once

#include <string>
#include <vector>

#include "tools/plot/result_file.h"

struct effect_value {
    std::string effect;    // "Am", ..., "AeAm", or "AmE", ..., "AeAmE"
    int environment = 0;   // from 1 for an environment form; 0 for a main effect
    std::string estimate;  // the cells as written
    std::string se;        // "NA" where the table has no standard error
    std::string p;
};

class effect_layout {
public:
    // The layout of `table` of a result file whose trait lines have the
    // epistasis form when `epistasis_layout` is set. `file_name` and `line`
    // (of the title line) go into messages. Throws the std::string
    // "The result file "NAME", line N: ..." for a title it does not know.
    effect_layout(const effect_table& table, bool epistasis_layout, const std::string& file_name, int line);

    // The effects of `row`. Throws as above when the row has another number
    // of value cells than the layout or a cell that is not a number.
    std::vector<effect_value> values(const effect_row& row) const;

    // Number of effects per row.
    std::size_t effect_count() const { return groups_.size(); }

private:
    struct group {
        std::string effect;
        int environment = 0;
        bool has_se = false;
        int rank = 0;  // place in the common order
    };
    [[noreturn]] void fail(int line, const std::string& message) const;

    std::vector<group> groups_;       // in the file's order
    std::vector<std::size_t> order_;  // indices into groups_, common order
    std::size_t cells_ = 0;
    std::string file_name_;
};
