// Marker genotypes from a VCF or BCF file of the lines and the two parents
// of the population.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "tools/import/genotypes.h"
#include "tools/import/layout.h"

namespace hv_import {

struct vcf_markers {
    genotype_set set;                      // every sample, the parents included
    std::size_t parent1 = 0, parent2 = 0;  // sample indices of P1 and P2
    std::vector<placement> physical;       // per marker: its chromosome and position in bp (origin: the record)
};

// Reads `file` with the samples `parent1` (P1) and `parent2` (P2). A site
// becomes a marker when it is a biallelic SNP on which both parents are
// homozygous, for different alleles; a line's call is coded by the P1
// parent's allele: homozygous for it A, heterozygous H, homozygous for the
// other allele B, anything not called `.`. The marker is named by the
// site's first ID, or CHROM_POS when it has none. How many sites each rule
// dropped is written on `log`. Throws import_error naming the file, the
// record and the column of a parent that is not a sample, a file that
// cannot be read, a record that cannot be parsed, and a marker name given
// twice or that cannot be written.
vcf_markers read_vcf(const std::string& file, const std::string& parent1, const std::string& parent2,
                     std::ostream& log);

}  // namespace hv_import
