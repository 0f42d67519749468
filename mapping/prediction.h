// Genetic values of crosses predicted from a trait's final effect model: the
// superior genotype of fixed parent lines, every cross among the genotyped
// lines, and the check against the observed cross means.
//
// A locus carries, for a mother with class probabilities m and a father with
// f (P1, F1, P2), the coefficients the analysis puts in its design columns:
//   Am = m0 - m2,  Dm = m1,
//   Ae = a_m + a_f - 1 (embryo)  or  2 a_m + a_f - 1.5 (endosperm),
//   De = a_m (1 - a_f) + (1 - a_m) a_f,
// a_m = m0 + m1 / 2 and a_f = f0 + f1 / 2 being the probabilities that the
// mother's and the father's gamete carry the P1 allele. An epistatic pair of
// loci 1 and 2 adds AmAm Am1 Am2 + AeAe Ae1 Ae2 + AmAe Am1 Ae2 + AeAm Ae1 Am2.
//
// The predicted genetic value is the population mean plus the sum of
// coefficient x weight over the effects, where the weight of an effect is its
// estimate when its p-value is below the significance level (0 otherwise)
// and, in environment e, plus its interaction level in e when that level's
// p-value is below the level. The environment's own (random) effect is not
// part of the genetic value.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "numeric/types.h"

class data;

// Estimates and p-values of one effect group: the four effects of a QTL (Am,
// Ae, Dm, De) or of an epistatic pair (AmAm, AeAe, AmAe, AeAm).
struct effect_estimates {
    std::array<double, 4> est{};
    std::array<double, 4> p{};
    // Per effect, the interaction level in each environment and its p-value;
    // empty without environments (a missing p-value counts as not significant).
    std::array<Vec, 4> env_est, env_p;
    // For the record of the run (result_record.h), the rest of what the model
    // gives: per effect its standard error, t statistic and the degrees of
    // freedom of the t, the standard error and t of every level, and the
    // variance component of its interaction (0 without environments).
    std::array<double, 4> se{}, t{}, df{}, env_var{};
    std::array<Vec, 4> env_se, env_t;
};

// A locus of the model: interval g (global number of its left marker) and
// position in cM from that marker.
struct locus_position {
    int interval = 0;
    double pos = 0;
};

// The final effect model of one trait, as the prediction reads it.
struct fitted_effects {
    double mean = 0;
    std::vector<locus_position> loci;  // distinct positions, in order of first use
    std::vector<int> qtl_locus;        // per QTL, its entry in loci
    std::vector<effect_estimates> qtl;
    std::vector<std::array<int, 2>> pair_locus;  // per pair, the entries of its two loci
    std::vector<effect_estimates> pairs;
    // The variance components of the final model, residual last (random
    // factors in the order they entered: replications, environments, then the
    // interactions of the effects).
    Vec var_cmp;

    // The entry of the locus (g, x) in loci, added when it is new.
    int locus_index(int g, double x);
    // Adds a QTL at (g, x), or an epistatic pair of the loci (g1, x1), (g2, x2).
    void add_qtl(int g, double x, const effect_estimates& e);
    void add_pair(int g1, double x1, int g2, double x2, const effect_estimates& e);
};

// Coefficients of one locus in table order (effect_order.h): Am, Ae, Dm, De.
using locus_coeff = std::array<double, 4>;
// Class probabilities (P1, F1, P2) of one line at one locus.
using class_prob = std::array<double, 3>;

// The coefficients of a cross of a mother with probabilities m and a father
// with f at one locus, embryo or endosperm formula.
locus_coeff cross_coefficients(const class_prob& m, const class_prob& f, bool endosperm);

// The weights of one prediction (main effects, or main effects with the
// interaction levels of one environment) and the value of a cross.
class genetic_predictor {
public:
    // env < 0: main effects only; otherwise environment env (from 0).
    genetic_predictor(const fitted_effects& model, double level, int env);

    double mean() const { return mean_; }
    int locus_num() const { return static_cast<int>(loci_.size()); }
    // True when no effect has a weight: every cross gets the mean.
    bool empty() const;
    // True when locus l carries a weight (of its QTL or of one of its pairs).
    bool locus_used(int l) const;
    // True when the father's class at locus l changes the value: a weight on
    // an offspring effect of l (its Ae or De, or a pair term with its Ae).
    bool father_matters(int l) const;
    // Predicted value from the coefficients of every locus (entry l for locus l).
    double value(const std::vector<locus_coeff>& coeff) const;
    // The loci of the model, for labels.
    const std::vector<locus_position>& loci() const { return loci_; }
    // Groups of used loci joined by weighted pairs, each in locus order,
    // the groups in order of their first locus.
    std::vector<std::vector<int>> locus_groups() const;

private:
    double mean_;
    std::vector<locus_position> loci_;
    std::vector<int> qtl_locus_;
    std::vector<locus_coeff> qtl_w_;  // Am, Ae, Dm, De
    std::vector<std::array<int, 2>> pair_locus_;
    std::vector<std::array<double, 4>> pair_w_;  // AmAm, AeAe, AmAe, AeAm
};

// Class of a fixed parent line at a locus: 0 P1, 1 F1, 2 P2.
struct parent_classes {
    int mother = 0;
    int father = 0;
};

// The genotype of fixed parent lines with the highest (or lowest) value: at
// every used locus the mother's and the father's class. Loci in a group of at
// most `exhaustive_loci` are chosen jointly over all 9^n combinations; a
// larger group is improved locus by locus (each locus set to its best class
// pair with the others fixed) until a whole round changes nothing. Ties go to
// the first combination in the order P1, F1, P2 of the mother, then of the
// father, locus by locus. A locus whose offspring effects carry no weight is
// marked any_father (its father class is then the first, P1).
struct superior_genotype {
    std::vector<int> loci;                // used loci, in locus order
    std::vector<parent_classes> classes;  // per entry of loci
    std::vector<bool> any_father;         // per entry of loci: the father's class does not matter
    double value = 0;
    std::vector<int> local_groups;  // sizes of the groups improved locus by locus
};
constexpr int exhaustive_loci = 6;
superior_genotype find_superior(const genetic_predictor& predictor, bool endosperm, bool highest);

// Offspring of a mother and a father of fixed classes: the classes the seed
// tissue can have, "/" between them. Embryo: "P1", "F1", "P2". Endosperm: the
// alleles, the two maternal doses first, 1 for the P1 and 2 for the P2
// allele: "111", "112", "221", "222". With any_father, every class the
// mother's gametes give with a father of any class.
std::string offspring_class(parent_classes c, bool endosperm, bool any_father = false);
// "P1", "F1" or "P2".
const char* class_name(int c);

// Class probabilities of every line at every locus ([locus][line]), as the
// analysis computes them for a putative QTL (flanking markers, missing codes
// walked through).
std::vector<std::vector<class_prob>> line_probabilities(const data& pop, const std::vector<locus_position>& loci);

// A cross of two genotyped lines and its predicted value.
struct cross_value {
    int mother = 0;
    int father = 0;
    double value = 0;
};
// The value of the cross mother x father from the line probabilities.
double predict_cross(const genetic_predictor& predictor, const std::vector<std::vector<class_prob>>& probs, int mother,
                     int father, bool endosperm, std::vector<locus_coeff>& scratch);
// Every ordered pair of distinct lines, mother first, in the order mother
// 0..n-1, father 0..n-1.
std::vector<cross_value> all_crosses(const genetic_predictor& predictor,
                                     const std::vector<std::vector<class_prob>>& probs, bool endosperm);
// The n crosses of highest (or lowest) value, in that order; ties in the
// order of all_crosses.
std::vector<cross_value> extreme_crosses(const std::vector<cross_value>& crosses, std::size_t n, bool highest);

// The observed mean of every cross of trait t, over its present
// observations (env >= 0: only those of the environment env, numbered in
// order of first appearance among the trait's observations), sorted by
// mother, then father.
struct observed_cross {
    int mother = 0;
    int father = 0;
    double mean = 0;
};
std::vector<observed_cross> observed_cross_means(const data& pop, int t, int env);

// Pearson correlation of two equally long lists; NaN with fewer than two
// entries or when either has no variance.
double correlation(const Vec& a, const Vec& b);
