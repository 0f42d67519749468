// harrowvine-simulate: writes the map file and the data file of a simulated
// immortalized-F2 seed experiment with chosen QTLs and epistatic pairs, and
// prints the true QTLs and pairs.
//
// Genetic model
// - Every genotyped line is an F2-type individual: two haplotypes, each a
//   gamete of the F1 of the parents P1 and P2, so a line carries P1, F1 and P2
//   genotypes (frequencies 1/4, 1/2, 1/4).
// - A gamete walks along the sites of a chromosome (markers and QTLs merged in
//   map order) and switches between the two haplotypes of its line with the
//   recombination fraction r(d) of each step of d cM, r from the chosen map
//   function. Steps are independent (a Markov chain over adjacent sites).
// - A seed of the cross mother x father gets one new gamete from each line.
//   The maternal genotype of a QTL is the mother line's genotype there; the
//   offspring genotype is the embryo (mother gamete + father gamete) or the
//   triploid endosperm (two doses of the mother gamete + the father gamete).
// - trait = mean + environment effect + replication effect
//         + sum over QTLs of (Am*am + Ae*ae + Dm*dm + De*de
//                             + AmE_e*am + AeE_e*ae + DmE_e*dm + DeE_e*de)
//         + sum over epistatic pairs of loci 1 and 2 of
//               ((AmAm + AmAmE_e) * am2*am1 + (AeAe + AeAeE_e) * ae2*ae1
//              + (AmAe + AmAeE_e) * ae2*am1 + (AeAm + AeAmE_e) * am2*ae1)
//         + normal noise,
//   with am = 1/0/-1 for a P1/F1/P2 mother, dm = 1 for an F1 mother (else 0),
//   ae = (number of P1 alleles of the offspring) - 1 for the embryo
//   (1/0/-1) or - 1.5 for the endosperm (1.5/0.5/-0.5/-1.5), and de = 1 when
//   the mother and father gametes differ (heterozygous offspring). In a pair,
//   AmAe is maternal at locus 1 with offspring at locus 2, AeAm the reverse;
//   locus 1 is the one earlier in map order.
// - With a heritability h, the residual variance is Vg (1 - h) / h, Vg being
//   the variance (divisor n) of the genetic part (QTLs and pairs, interactions
//   included) over all observations of the trait.
// - Epistatic loci are extra sites of the gamete walk; a locus at the exact
//   position of a QTL is that QTL's site. Without --epi the sites, and so the
//   random draws and the files, are those of the single-locus model.
//
// Random numbers: one splitmix64 generator per purpose (lines, crosses, seed
// gametes, noise, missing genotypes, missing trait values), defined in
// sim_random.h. The same options and seed always give the same files.
//
// The library hv_simulate (every file of this folder but this one) is shared
// with the tests, which build their data sets with it.

#include <iostream>
#include <string>
#include <vector>

#include "hv_version.h"
#include "tools/simulate/sim_experiment.h"
#include "tools/simulate/sim_options.h"
#include "tools/simulate/sim_report.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::cout << "harrowvine-simulate " << hv_version << "\n";
        return 0;
    }
    try {
        bool help = false;
        hv_sim::Options opt = hv_sim::parse_options(argc, argv, help);
        if (help) {
            std::cout << hv_sim::help_text;
            return 0;
        }
        const hv_sim::Experiment e = hv_sim::simulate(opt);
        hv_sim::write_files(e, opt.map_file, opt.data_file);
        hv_sim::print_report(e.model, e.obs, e.residual_var, e.genetic_var, std::cout);
    } catch (const std::string& msg) {
        std::cerr << "harrowvine-simulate: " << msg << "\n" << hv_sim::usage_line;
        return 2;
    } catch (const char* msg) {
        std::cerr << "harrowvine-simulate: " << msg << "\n" << hv_sim::usage_line;
        return 2;
    }
    return 0;
}
