// Blocks of the prediction companion file.
#include "mapping/prediction_writer.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "input/data.h"
#include "mapping/mcim.h"
#include "mapping/prediction.h"
#include "mapping/result_blocks.h"

namespace {

// _SL_effect as the settings file writes it (six significant digits: 0.05).
std::string level_text(double level) {
    // A fresh stream has the default format, so 0.05 prints as "0.05"; written straight to the
    // output stream it would take the fixed format and decimals set in write_predictions, "0.0500"
    // with four decimals.
    std::ostringstream s;
    s << level;
    return s.str();
}

// What one block needs: the mapping object (row heads, population), the line
// probabilities at the model's loci and the column widths.
struct block_context {
    // The references are not owned: the mapping, the population and the probabilities must outlive
    // the context. The members are filled by position in write_predictions, so a change of their
    // order must be made there too.
    const MCIM& mapping;
    const data& pop;
    int t;
    bool endosperm;
    const std::vector<std::vector<class_prob>>& probs;
    int interval_width;
    int name_width;
    int value_width;
    double level;  // _SL_effect
};

// Searches one direction and prints its genotype as a table. The padding of the cells relies on
// the left adjustment that write_predictions sets on the stream.
void write_superior(const block_context& c, const genetic_predictor& predictor, bool highest, std::ostream& os) {
    const superior_genotype s = find_superior(predictor, c.endosperm, highest);
    os << (highest ? ResultBlocks::superior_increase : ResultBlocks::superior_decrease) << '\n';
    const auto& title = ResultBlocks::locus_titles;
    os << std::setw(10) << title[0] << std::setw(c.interval_width) << title[1] << std::setw(12) << title[2]
       << std::setw(10) << "mother" << std::setw(10) << "father"
       << "offspring\n";
    // Rows in map order: interval (global left-marker number), then position.
    std::vector<std::size_t> order(s.loci.size());
    // A list of row indices is sorted instead of s.loci itself, because classes and any_father run
    // parallel to s.loci and would lose their locus if only one of the three were reordered.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Two lookups: row i gives a locus number in s.loci, and that number gives the position in
    // predictor.loci(). The lambda returns a copy, which the reference l in the loop below keeps
    // alive for its iteration.
    const auto at = [&](std::size_t i) { return predictor.loci()[static_cast<std::size_t>(s.loci[i])]; };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::make_pair(at(a).interval, at(a).pos) < std::make_pair(at(b).interval, at(b).pos);
    });
    for (std::size_t i : order) {
        const locus_position& l = at(i);
        c.mapping.write_row_head(l.interval, os, c.interval_width, false, l.pos, 0, 0);
        // Where the father has no influence, his stored class is only a placeholder, so "any" is
        // printed and offspring_class lists all the outcomes. For an embryo with a P1 mother these
        // are P1 and F1, since the father's gamete may carry either allele.
        const bool any = s.any_father[i];
        os << std::setw(10) << class_name(s.classes[i].mother) << std::setw(10)
           << (any ? "any" : class_name(s.classes[i].father)) << offspring_class(s.classes[i], c.endosperm, any)
           << '\n';
    }
    // The list is empty when all groups were small enough for the full search, at most 9^6 =
    // 531441 combinations. A locus by locus search can stop at a value that only a joint change of
    // several loci would improve, hence the note to the reader.
    for (int size : s.local_groups)
        os << "(a group of " << size << " loci joined by epistatic pairs, more than " << exhaustive_loci
           << ": its classes were improved locus by locus until no change, not tried in every combination)\n";
    // The gain keeps its sign: a mean of 10 and a value of 8.5 in the decreasing block print -1.5.
    os << "predicted value: " << s.value << "\tgain over the mean: " << s.value - predictor.mean() << "\n\n";
}

// Prints one end of the ranking. The set only marks which of the listed crosses have observations;
// it does not influence the choice or the order.
void write_cross_list(const block_context& c, const std::vector<cross_value>& crosses,
                      const std::set<std::pair<int, int>>& observed, bool highest, std::ostream& os) {
    os << (highest ? ResultBlocks::best_crosses : ResultBlocks::worst_crosses) << '\n';
    os << std::setw(c.name_width) << "mother" << std::setw(c.name_width) << "father" << std::setw(c.value_width)
       << "value"
       << "observed\n";
    // The crosses are ordered pairs, so n lines give n(n - 1) of them. With 5 lines that is 20,
    // and the best and the worst list then name the same crosses.
    for (const cross_value& x : extreme_crosses(crosses, listed_crosses, highest)) {
        // The lookup respects direction: an observed cross 3 x 7 does not mark 7 x 3, since mother
        // and father enter the coefficients differently.
        os << std::setw(c.name_width) << c.pop.get_line_name(x.mother) << std::setw(c.name_width)
           << c.pop.get_line_name(x.father) << std::setw(c.value_width) << x.value
           << (observed.count({x.mother, x.father}) ? "yes" : "no") << '\n';
    }
    os << '\n';
}

// Predicts just the observed crosses and correlates them with their means. Both lists are filled
// in one loop, so entry k of each belongs to the same cross, as the correlation requires.
void write_check(const block_context& c, const genetic_predictor& predictor,
                 const std::vector<observed_cross>& observed, std::ostream& os) {
    Vec predicted, mean;
    // Declared outside the loop so that the predictions share one work buffer.
    std::vector<locus_coeff> scratch;
    for (const observed_cross& x : observed) {
        predicted.push_back(predict_cross(predictor, c.probs, x.mother, x.father, c.endosperm, scratch));
        mean.push_back(x.mean);
    }
    const double r = correlation(predicted, mean);
    os << "correlation of predicted and observed cross means: ";
    // A NaN comes from fewer than two crosses or from values without variance, for example when
    // the observed crosses do not differ at the loci that carry weight. Words replace it in the
    // output.
    if (std::isnan(r)) {
        os << "not defined";
    } else {
        // The three decimals are set on a separate stream, because a precision set on the output
        // stream would stay in force for the blocks that follow.
        std::ostringstream cell;
        cell.setf(std::ios::fixed, std::ios::floatfield);
        cell.precision(3);
        cell << r;
        os << cell.str();
    }
    os << " (" << observed.size() << (observed.size() == 1 ? " cross)\n" : " crosses)\n");
}

// One prediction block: env < 0 for the main effects, else environment env.
void write_block(const block_context& c, const fitted_effects& model, int env, std::ostream& os) {
    // The weights are fixed here for this environment, and the search, the lists and the check
    // below share them, so their values are comparable.
    const genetic_predictor predictor(model, c.level, env);
    // Without weights all crosses would get the mean and a ranking would show nothing but the tie
    // order, so the block ends with a note.
    if (predictor.empty()) {
        os << "no effect with a p-value below " << level_text(c.level) << " in this prediction\n\n";
        return;
    }
    write_superior(c, predictor, true, os);
    write_superior(c, predictor, false, os);
    // With env = -1 the means run over all environments; otherwise they use only the observations
    // of the environment whose interaction levels are in the weights.
    const std::vector<observed_cross> observed = observed_cross_means(c.pop, c.t, env);
    std::set<std::pair<int, int>> seen;
    for (const observed_cross& x : observed) seen.insert({x.mother, x.father});
    // Computed once for both lists, as the number of crosses grows with the square of the number
    // of lines.
    const std::vector<cross_value> crosses = all_crosses(predictor, c.probs, c.endosperm);
    write_cross_list(c, crosses, seen, true, os);
    write_cross_list(c, crosses, seen, false, os);
    write_check(c, predictor, observed, os);
    os << '\n';
}

// The environment labels of trait t in order of first appearance (the order
// of the model's interaction levels).
std::vector<std::string> env_levels(const data& pop, int t) {
    // The position in this list serves as the environment number of the predictor and of the
    // observed means, so the order must not be sorted. Labels B, A, B give B as environment 0 and
    // A as 1.
    std::vector<std::string> levels;
    for (const std::string& s : pop.get_env_labels(t))
        if (std::find(levels.begin(), levels.end(), s) == levels.end()) levels.push_back(s);
    return levels;
}

}  // namespace

// Works trait by trait: it first tests whether anything can be predicted, then prepares the line
// probabilities once and passes them to a block for the main effects and one for each environment.
// The format flags and the precision set on the stream are not restored on return.
void write_predictions(const MCIM& mapping, const mapping_options& opts, std::ostream& os) {
    const data& pop = mapping.get_population();
    const bool endosperm = pop.endosperm_offspring();
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::left, std::ios::adjustfield);
    os.precision(opts.max_decimal);
    const int longest_line = pop.get_max_line_name_len();
    // Room for two marker names and five more characters, at least 12: names of up to 6 characters
    // give 17, names of up to 3 give 11 and so 12.
    const int iw = std::max(2 * pop.get_max_name_len() + 5, 12);

    for (int t = 0; t < mapping.get_trait_num(); ++t) {
        os << ResultBlocks::trait << ' ' << pop.get_trait_number(t) << ' ' << pop.get_trait_name(t) << "\n\n";
        const fitted_effects& model = mapping.get_fitted_effects(t);
        // With a single environment the list stays empty, which drops the environment headings and
        // leaves only the block of main effects.
        const std::vector<std::string> levels = pop.get_env_num() > 1 ? env_levels(pop, t) : std::vector<std::string>();
        // Predictors are built here only to ask whether they are empty. The environments must be
        // asked too, since an interaction level can be significant where no main effect is; the
        // main block then prints its short note and the environment's block is still written.
        bool any = !genetic_predictor(model, opts.SL_effect, -1).empty();
        for (std::size_t e = 0; e < levels.size(); ++e)
            any = any || !genetic_predictor(model, opts.SL_effect, static_cast<int>(e)).empty();
        if (!any) {
            os << "no QTL effect with a p-value below " << level_text(opts.SL_effect)
               << " (_SL_effect): nothing to predict\n\n";
            // Leaves before the line probabilities are computed, which nothing would use.
            continue;
        }
        os << ResultBlocks::prediction << " ( " << ResultBlocks::population_mean << ' ' << model.mean
           << "; predicted value = population mean + the sum of coefficient x estimate over the effects"
              " with a p-value below "
           << level_text(opts.SL_effect) << " (_SL_effect) )\n";
        if (endosperm)
            os << "offspring: the alleles of the endosperm, the two maternal doses first "
                  "(1 the allele of P1, 2 the allele of P2)\n";
        os << '\n';

        // The probabilities depend on the loci and not on the weights, so one table serves all
        // blocks of the trait. The context below keeps a reference to it.
        const std::vector<std::vector<class_prob>> probs = line_probabilities(pop, model.loci);
        // The name column leaves two blanks after the longest line name and is at least 10 wide;
        // the value column grows with the decimals, 4 of them giving 12.
        const block_context c{
            mapping,       pop, t, endosperm, probs, iw, std::max(longest_line + 2, 10), opts.max_decimal + 8,
            opts.SL_effect};
        if (!levels.empty()) os << ResultBlocks::main_effects << " ( over all environments )\n\n";
        write_block(c, model, -1, os);
        for (std::size_t e = 0; e < levels.size(); ++e) {
            // The heading counts environments from 1, while write_block takes them from 0.
            os << ResultBlocks::environment << ' ' << e + 1 << ' ' << levels[e]
               << " ( main effects and the interaction levels of this environment )\n\n";
            write_block(c, model, static_cast<int>(e), os);
        }
    }
}
