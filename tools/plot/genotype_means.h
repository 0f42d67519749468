// The trait's mean and standard error in each genotype class at a marker,
// from the population object (map and data file): the maternal class is the
// mother line's genotype, the offspring class follows from the genotypes of
// both parent lines (P1, F1, P2 for the diploid embryo; the four doses
// P1P1P1, P1P1P2, P2P2P1, P2P2P2 of the triploid endosperm, maternal alleles
// first). Per environment when the data have several.
#pragma once

#include <string>
#include <vector>

class data;

// The seeds of one genotype class (in one environment).
struct class_mean {
    std::string label;  // P1, F1, P2 or an endosperm dose
    int n = 0;          // seeds with a value
    double mean = 0;    // 0 when n is 0
    double se = 0;      // standard deviation (n - 1 divisor) / sqrt(n); 0 when n < 2
};

struct genotype_means {
    int chr = 0;     // chromosome, from 0
    int marker = 0;  // marker on it, from 0
    std::string marker_name;
    bool endosperm = false;
    std::vector<std::string> environments;           // labels; one empty label without environments
    std::vector<std::vector<class_mean>> maternal;   // [environment][P1, F1, P2]
    std::vector<std::vector<class_mean>> offspring;  // [environment][class]
    int no_maternal_class = 0;   // seeds whose mother line's genotype is missing or only partly known
    int no_offspring_class = 0;  // seeds with a parent line not homozygous (or unknown) at the marker
};

namespace GenotypeMeans {

// The marker of chromosome `chr` (from 0) nearest to `pos` cM from its start
// (the left one of two equally near).
int nearest_marker(const data& pop, int chr, double pos);

// The means of trait t (from 0) at marker `marker` of `chr`. `endosperm`
// chooses the offspring classes.
genotype_means at_marker(const data& pop, int t, int chr, int marker, bool endosperm);

}  // namespace GenotypeMeans
