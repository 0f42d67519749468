// Predicted genetic values of crosses: weights, coefficients, the superior
// genotype search, the cross list and the observed cross means.
#include "mapping/prediction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <utility>

#include "input/data.h"
#include "mapping/effect_order.h"

// Positions are compared for exact equality, so effects share a locus only when their x is the
// identical number. The index returned is the one by which coefficients, probabilities and choices
// are later addressed; loci are only appended, so it stays valid.
int fitted_effects::locus_index(int g, double x) {
    for (std::size_t l = 0; l < loci.size(); ++l)
        if (loci[l].interval == g && loci[l].pos == x) return static_cast<int>(l);
    loci.push_back({g, x});
    return static_cast<int>(loci.size()) - 1;
}

// The two lists grow together: qtl_locus[q] is the locus of the effects in qtl[q].
void fitted_effects::add_qtl(int g, double x, const effect_estimates& e) {
    qtl_locus.push_back(locus_index(g, x));
    qtl.push_back(e);
}

// The order of the two loci matters and is kept, because the AmAe and AeAm effects differ only in
// which locus supplies which coefficient.
void fitted_effects::add_pair(int g1, double x1, int g2, double x2, const effect_estimates& e) {
    const int l1 = locus_index(g1, x1);
    const int l2 = locus_index(g2, x2);
    pair_locus.push_back({l1, l2});
    pairs.push_back(e);
}

// Turns the class probabilities (P1, F1, P2) of mother and father at one locus into the
// coefficients of the four effects. Am and Dm depend on the mother alone, while Ae and De need
// both parents. A P1 mother with a P2 father gives Am 1, Dm 0, De 1 and Ae 0, or Ae 0.5 for
// endosperm.
locus_coeff cross_coefficients(const class_prob& m, const class_prob& f, bool endosperm) {
    // The chance that a gamete carries the P1 allele: all gametes of a P1 line and half of those
    // of an F1 line.
    const double a_m = m[0] + m[1] / 2;
    const double a_f = f[0] + f[1] / 2;
    locus_coeff c{};
    c[table_index(qtl_effect::Am)] = m[0] - m[2];
    // Endosperm takes two copies of the mother's allele and one of the father's. The constants
    // centre the scale, so P1 x P1 and P2 x P2 give 1.5 and -1.5 for endosperm, otherwise 1 and
    // -1.
    c[table_index(qtl_effect::Ae)] = endosperm ? 2 * a_m + a_f - 1.5 : a_m + a_f - 1;
    c[table_index(qtl_effect::Dm)] = m[1];
    // The chance that the two gametes carry different alleles, which is the same with or without
    // the doubled maternal copy.
    c[table_index(qtl_effect::De)] = a_m * (1 - a_f) + (1 - a_m) * a_f;
    return c;
}

namespace {

// Weight of effect j of a group: the estimate when significant, plus the
// significant interaction level of environment env.
double weight(const effect_estimates& e, int j, double level, int env) {
    // The main effect and the interaction are judged separately. An insignificant main effect of
    // 2.0 with a significant interaction of 0.5 gives a weight of 0.5. A p equal to the level does
    // not count as significant.
    double w = e.p[j] < level ? e.est[j] : 0.0;
    if (env >= 0) {
        const std::size_t s = static_cast<std::size_t>(env);
        // An environment without an entry for this effect adds nothing, and a negative env leaves
        // the main effect alone.
        if (s < e.env_est[j].size() && s < e.env_p[j].size() && e.env_p[j][s] < level) w += e.env_est[j][s];
    }
    return w;
}

bool any_weight(const std::array<double, 4>& w) {
    return std::any_of(w.begin(), w.end(), [](double v) { return v != 0; });
}

}  // namespace

// Significance is settled here once: every effect becomes a plain weight, and a weight of 0 means
// that it plays no part. All later methods look only at these weights, so another level or
// environment needs a new predictor.
genetic_predictor::genetic_predictor(const fitted_effects& model, double level, int env)
    : mean_(model.mean), loci_(model.loci), qtl_locus_(model.qtl_locus), pair_locus_(model.pair_locus) {
    for (const effect_estimates& e : model.qtl)
        qtl_w_.push_back(
            {weight(e, 0, level, env), weight(e, 1, level, env), weight(e, 2, level, env), weight(e, 3, level, env)});
    for (const effect_estimates& e : model.pairs)
        pair_w_.push_back(
            {weight(e, 0, level, env), weight(e, 1, level, env), weight(e, 2, level, env), weight(e, 3, level, env)});
}

// Also true for a model without loci; value() then returns the mean whatever the cross.
bool genetic_predictor::empty() const {
    for (int l = 0; l < locus_num(); ++l)
        if (locus_used(l)) return false;
    return true;
}

bool genetic_predictor::locus_used(int l) const {
    for (std::size_t q = 0; q < qtl_w_.size(); ++q)
        if (qtl_locus_[q] == l && any_weight(qtl_w_[q])) return true;
    for (std::size_t k = 0; k < pair_w_.size(); ++k)
        if ((pair_locus_[k][0] == l || pair_locus_[k][1] == l) && any_weight(pair_w_[k])) return true;
    return false;
}

// The father's class reaches the value only through Ae and De. If neither carries weight at locus
// l, alone or in a pair, any father gives the same value there, which find_superior reports as
// any_father.
bool genetic_predictor::father_matters(int l) const {
    constexpr int ae = table_index(qtl_effect::Ae), de = table_index(qtl_effect::De);
    for (std::size_t q = 0; q < qtl_w_.size(); ++q)
        if (qtl_locus_[q] == l && (qtl_w_[q][ae] != 0 || qtl_w_[q][de] != 0)) return true;
    for (std::size_t k = 0; k < pair_w_.size(); ++k) {
        // AeAe uses the Ae of both loci, AmAe that of the second, AeAm that of the first.
        const std::array<double, 4>& w = pair_w_[k];
        if (pair_locus_[k][0] == l && (w[1] != 0 || w[3] != 0)) return true;
        if (pair_locus_[k][1] == l && (w[1] != 0 || w[2] != 0)) return true;
    }
    return false;
}

// Expects one coefficient set per locus, in the order of the model's loci; the indices are not
// checked. Several QTL or pairs may point to the same locus and then read the same set.
double genetic_predictor::value(const std::vector<locus_coeff>& c) const {
    constexpr int am = table_index(qtl_effect::Am), ae = table_index(qtl_effect::Ae);
    double v = mean_;
    for (std::size_t q = 0; q < qtl_w_.size(); ++q) {
        const locus_coeff& x = c[static_cast<std::size_t>(qtl_locus_[q])];
        const locus_coeff& w = qtl_w_[q];
        v += w[0] * x[0] + w[1] * x[1] + w[2] * x[2] + w[3] * x[3];
    }
    for (std::size_t k = 0; k < pair_w_.size(); ++k) {
        // Kinds AmAm, AeAe, AmAe, AeAm.
        const locus_coeff& a = c[static_cast<std::size_t>(pair_locus_[k][0])];
        const locus_coeff& b = c[static_cast<std::size_t>(pair_locus_[k][1])];
        const std::array<double, 4>& w = pair_w_[k];
        v += w[0] * a[am] * b[am] + w[1] * a[ae] * b[ae] + w[2] * a[am] * b[ae] + w[3] * a[ae] * b[am];
    }
    return v;
}

// Loci in different groups never meet in a product, so their contributions add up and each group
// can be optimised by itself. With weighted pairs (0,1) and (1,3) and a single QTL at locus 2, the
// groups are {0, 1, 3} and {2}.
std::vector<std::vector<int>> genetic_predictor::locus_groups() const {
    // Union of the loci of every weighted pair, smallest locus as the root.
    std::vector<int> root(loci_.size());
    std::iota(root.begin(), root.end(), 0);
    const auto find = [&root](int l) {
        while (root[l] != l) l = root[l];
        return l;
    };
    for (std::size_t k = 0; k < pair_w_.size(); ++k) {
        if (!any_weight(pair_w_[k])) continue;
        const int a = find(pair_locus_[k][0]);
        const int b = find(pair_locus_[k][1]);
        // The larger root always points to the smaller one, so root[l] is never above l and the
        // walk in find must end.
        if (a != b) root[std::max(a, b)] = std::min(a, b);
    }
    std::vector<std::vector<int>> groups;
    std::vector<int> group_of(loci_.size(), -1);
    for (int l = 0; l < locus_num(); ++l) {
        if (!locus_used(l)) continue;
        const int r = find(l);
        if (group_of[r] < 0) {
            group_of[r] = static_cast<int>(groups.size());
            groups.emplace_back();
        }
        groups[group_of[r]].push_back(l);
    }
    return groups;
}

// The class must be 0, 1 or 2; the index is not checked.
const char* class_name(int c) {
    static const char* const names[3] = {"P1", "F1", "P2"};
    return names[c];
}

namespace {

class_prob fixed_class(int c) {
    class_prob p{0, 0, 0};
    p[static_cast<std::size_t>(c)] = 1;
    return p;
}

// The 9 class pairs of a locus in search order: mother P1, F1, P2, then father.
parent_classes combination(int i) { return {i / 3, i % 3}; }

// The best of the 9 class pairs of locus l with every other locus fixed;
// changes coeff[l] and choice[l] only when strictly better.
bool improve_locus(const genetic_predictor& predictor, int l, bool endosperm, bool highest,
                   std::vector<locus_coeff>& coeff, std::vector<int>& choice, double& best) {
    bool changed = false;
    for (int i = 0; i < 9; ++i) {
        // The current choice is skipped because best is already its value. This relies on best,
        // choice and coeff describing the same state on entry, which each pass through the loop
        // preserves.
        if (i == choice[l]) continue;
        const locus_coeff saved = coeff[l];
        const parent_classes c = combination(i);
        coeff[l] = cross_coefficients(fixed_class(c.mother), fixed_class(c.father), endosperm);
        const double v = predictor.value(coeff);
        // Only a strict gain is accepted. Ties keep the earlier choice, and the caller's loop
        // cannot circle between equal combinations.
        if (highest ? v > best : v < best) {
            best = v;
            choice[l] = i;
            changed = true;
        } else {
            coeff[l] = saved;
        }
    }
    return changed;
}

}  // namespace

// Looks for the parent classes at each locus that give the highest or lowest value. Groups of up
// to exhaustive_loci loci are searched completely, at 9 to the power of their size evaluations;
// larger ones are improved locus by locus. Each group is left at its best before the next begins,
// so best always covers the whole genotype.
superior_genotype find_superior(const genetic_predictor& predictor, bool endosperm, bool highest) {
    const int n = predictor.locus_num();
    // Every locus starts at mother P1 x father P1 (choice 0); unused loci keep it.
    std::vector<int> choice(n, 0);
    std::vector<locus_coeff> coeff(n, cross_coefficients(fixed_class(0), fixed_class(0), endosperm));
    superior_genotype out;
    double best = predictor.value(coeff);
    for (const std::vector<int>& group : predictor.locus_groups()) {
        if (group.size() > static_cast<std::size_t>(exhaustive_loci)) {
            // The size of a group searched this way is reported, since the result is only a
            // combination that no change at a single locus improves; a better one may need two
            // changes at once.
            out.local_groups.push_back(static_cast<int>(group.size()));
            bool changed = true;
            while (changed) {
                changed = false;
                // Passes repeat until one of them changes nothing. The call stands to the left of
                // ||, so a locus is still tried after an earlier one has changed.
                for (int l : group)
                    changed = improve_locus(predictor, l, endosperm, highest, coeff, choice, best) || changed;
            }
            continue;
        }
        // Every combination of the group, the last locus fastest (odometer).
        std::vector<int> digit(group.size(), 0);
        std::vector<int> best_digit = digit;
        // The first combination is taken without comparison, so best and best_digit describe the
        // same state from the start.
        bool first = true;
        while (true) {
            for (std::size_t s = 0; s < group.size(); ++s) {
                const parent_classes c = combination(digit[s]);
                coeff[group[s]] = cross_coefficients(fixed_class(c.mother), fixed_class(c.father), endosperm);
            }
            const double v = predictor.value(coeff);
            if (first || (highest ? v > best : v < best)) {
                best = v;
                best_digit = digit;
                first = false;
            }
            // Moves to the next combination: trailing 8s return to 0 and the digit before them
            // goes up, so {0, 8} becomes {1, 0}. When every digit was 8, s reaches 0 and the
            // search ends, for two loci after 81 combinations.
            std::size_t s = group.size();
            while (s > 0 && digit[s - 1] == 8) digit[--s] = 0;
            if (s == 0) break;
            ++digit[s - 1];
        }
        // After the loop coeff still holds the last combination tried, P2 x P2 at every locus. The
        // best one has to be put back before the next group is valued against it.
        for (std::size_t s = 0; s < group.size(); ++s) {
            choice[group[s]] = best_digit[s];
            const parent_classes c = combination(best_digit[s]);
            coeff[group[s]] = cross_coefficients(fixed_class(c.mother), fixed_class(c.father), endosperm);
        }
    }
    // Loci without weight are left out of the result; they stayed at P1 x P1 only so that value()
    // had a full set of coefficients.
    for (int l = 0; l < n; ++l) {
        if (!predictor.locus_used(l)) continue;
        out.loci.push_back(l);
        out.classes.push_back(combination(choice[l]));
        out.any_father.push_back(!predictor.father_matters(l));
    }
    out.value = predictor.value(coeff);
    return out;
}

// Names every genotype the cross can produce at one locus, joined by "/". An F1 mother with a P1
// father gives "111/221" for endosperm, where the maternal allele is written twice, and "P1/F1"
// otherwise.
std::string offspring_class(parent_classes c, bool endosperm, bool any_father) {
    // Alleles a gamete of a line of class c can carry: 1 (P1) and/or 2 (P2).
    const auto alleles = [](int cls) {
        std::vector<int> a;
        if (cls != 2) a.push_back(1);
        if (cls != 0) a.push_back(2);
        return a;
    };
    std::vector<std::string> classes;
    const std::vector<int> father_alleles = any_father ? std::vector<int>{1, 2} : alleles(c.father);
    for (int m : alleles(c.mother)) {
        for (int f : father_alleles) {
            std::string name;
            if (endosperm)
                name = std::to_string(m) + std::to_string(m) + std::to_string(f);
            else
                name = class_name(m + f - 2);  // 1+1 P1, 1+2 F1, 2+2 P2
            // Different allele pairs can share a name: in F1 x F1 both 1+2 and 2+1 are F1, which
            // should appear once.
            if (std::find(classes.begin(), classes.end(), name) == classes.end()) classes.push_back(name);
        }
    }
    std::sort(classes.begin(), classes.end(), [endosperm](const std::string& a, const std::string& b) {
        if (endosperm) return a < b;
        // The names need a rank of their own because in text order F1 would come before P1.
        const auto rank = [](const std::string& s) { return s == "P1" ? 0 : s == "F1" ? 1 : 2; };
        return rank(a) < rank(b);
    });
    std::string out;
    for (const std::string& s : classes) out += (out.empty() ? "" : "/") + s;
    return out;
}

// The result is indexed by locus, then by line, with the three values in the order P1, F1, P2 that
// cross_coefficients reads.
std::vector<std::vector<class_prob>> line_probabilities(const data& pop, const std::vector<locus_position>& loci) {
    std::vector<std::vector<class_prob>> probs(loci.size());
    Vec p;
    for (std::size_t l = 0; l < loci.size(); ++l) {
        const int g = loci[l].interval;
        const double x = loci[l].pos;
        const int c = pop.get_chr_of(g);
        const int k = pop.get_pos_in_chr(g);
        const double r_left = pop.recombination(x);
        // x counts from the left marker, so the rest of the interval's length separates the locus
        // from the right marker.
        const double r_right = pop.recombination(pop.get_dist(c, k + 1) - x);
        probs[l].resize(static_cast<std::size_t>(pop.get_line_num()));
        for (int line = 0; line < pop.get_line_num(); ++line) {
            // A QTL on its left marker takes that marker's code.
            const char code = r_left < zero_tolerance ? pop.get_marker_code(c, line, k) : '.';
            pop.calcu_pk(c, line, k, k + 1, code, r_left, r_right, p);
            probs[l][line] = {p[0], p[1], p[2]};
        }
    }
    return probs;
}

// The rows of probs must follow the predictor's loci, and mother and father are line numbers. The
// scratch vector is the caller's, so a loop over many crosses reuses its storage.
double predict_cross(const genetic_predictor& predictor, const std::vector<std::vector<class_prob>>& probs, int mother,
                     int father, bool endosperm, std::vector<locus_coeff>& scratch) {
    scratch.resize(probs.size());
    for (std::size_t l = 0; l < probs.size(); ++l)
        scratch[l] = cross_coefficients(probs[l][mother], probs[l][father], endosperm);
    return predictor.value(scratch);
}

// Lists each ordered pair of different lines, so three lines give six crosses. Reciprocal crosses
// are kept apart because the mother's and father's classes enter the coefficients differently.
// Without loci the number of lines is unknown here and the list is empty.
std::vector<cross_value> all_crosses(const genetic_predictor& predictor,
                                     const std::vector<std::vector<class_prob>>& probs, bool endosperm) {
    const int n = probs.empty() ? 0 : static_cast<int>(probs[0].size());
    std::vector<cross_value> out;
    out.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(std::max(n - 1, 0)));
    std::vector<locus_coeff> scratch;
    for (int m = 0; m < n; ++m)
        for (int f = 0; f < n; ++f)
            if (m != f) out.push_back({m, f, predict_cross(predictor, probs, m, f, endosperm, scratch)});
    return out;
}

// Returns the crosses sorted with the most extreme first and leaves the input as it was. Asking
// for more than there are returns them all.
std::vector<cross_value> extreme_crosses(const std::vector<cross_value>& crosses, std::size_t n, bool highest) {
    std::vector<cross_value> out(std::min(n, crosses.size()));
    // The list order breaks ties, so the result does not depend on the sort.
    std::partial_sort_copy(crosses.begin(), crosses.end(), out.begin(), out.end(),
                           [highest](const cross_value& a, const cross_value& b) {
                               if (a.value != b.value) return highest ? a.value > b.value : a.value < b.value;
                               return std::make_pair(a.mother, a.father) < std::make_pair(b.mother, b.father);
                           });
    return out;
}

// Averages the records of each mother and father pair. A negative env pools all environments;
// otherwise it counts the environment labels in their order of first appearance, and a number past
// the last label matches no record and gives an empty list.
std::vector<observed_cross> observed_cross_means(const data& pop, int t, int env) {
    Vec y;
    pop.get_trait_values(t, y);
    const std::vector<std::string> env_labels = pop.get_env_labels(t);
    std::vector<std::string> levels;  // in order of first appearance
    for (const std::string& s : env_labels)
        if (std::find(levels.begin(), levels.end(), s) == levels.end()) levels.push_back(s);

    // The map keeps the pairs sorted by mother and then father, which is the order of the result.
    // Each entry holds the running sum and the number of records.
    std::map<std::pair<int, int>, std::pair<double, int>> sums;
    const std::vector<int>& mothers = pop.get_mothers(t);
    const std::vector<int>& fathers = pop.get_fathers(t);
    for (std::size_t j = 0; j < y.size(); ++j) {
        if (env >= 0 &&
            (static_cast<std::size_t>(env) >= levels.size() || env_labels[j] != levels[static_cast<std::size_t>(env)]))
            continue;
        // A new pair starts at sum 0 and count 0 and gets its record at once, so the division
        // below never meets a count of 0.
        auto& s = sums[{mothers[j], fathers[j]}];
        s.first += y[j];
        s.second += 1;
    }
    std::vector<observed_cross> out;
    for (const auto& [cross, s] : sums) out.push_back({cross.first, cross.second, s.first / s.second});
    return out;
}

// Pearson correlation of two equally long lists. For {1, 2, 3} and {2, 4, 6} the sums are sab 4,
// saa 2 and sbb 8, and 4 / sqrt(16) gives 1. Fewer than two values or unequal lengths give NaN.
double correlation(const Vec& a, const Vec& b) {
    const std::size_t n = a.size();
    if (n < 2 || b.size() != n) return std::numeric_limits<double>::quiet_NaN();
    const double ma = std::accumulate(a.begin(), a.end(), 0.0) / static_cast<double>(n);
    const double mb = std::accumulate(b.begin(), b.end(), 0.0) / static_cast<double>(n);
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    // A constant list has no spread and would lead to a division by zero. The negated test also
    // catches sums that are already NaN.
    if (!(saa > 0) || !(sbb > 0)) return std::numeric_limits<double>::quiet_NaN();
    return sab / std::sqrt(saa * sbb);
}
