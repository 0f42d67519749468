// The labels of the blocks of the result file and of its two companions, as
// the analysis writes them and the tools read them: one spelling of each,
// shared by the writers (mcim_output.cpp, mcim_i_output.cpp, the effect and
// peak texts, prediction_writer.cpp) and the readers (harrowvine-plot,
// harrowvine-tables, harrowvine-merge). A label starts its line; what follows
// it on the line is the writer's. The selection blocks are written by the
// interval selectors below this layer in the same spelling (the mapping
// tests check the two against each other).
#pragma once

#include <cstddef>

namespace ResultBlocks {

// The number of characters of a label (what a reader skips to the text
// after it).
template <std::size_t N>
constexpr std::size_t length(const char (&)[N]) {
    return N - 1;
}

// ---- result file ----

// Starts the blocks of a trait: "_trait N NAME" from the single-locus
// analyses, "_traitN NAME" (no blank) from the epistasis analyses.
inline constexpr char trait[] = "_trait";
// Cofactor selection: the chosen intervals on its line, then
// plot_interval, critical_value, interval and the interval F line.
inline constexpr char selected_interval[] = "_selected_interval";
inline constexpr char plot_interval[] = "_plot_interval";
// Critical F of a scan block, the number after a blank.
inline constexpr char critical_value[] = "_critical_value";
// The scan positions of a 1D block: their intervals, then their distances.
inline constexpr char interval[] = "_interval";
inline constexpr char distance[] = "_distance";
// Interval-pair selection: critical_value_2d and its number, the pairs'
// first and second intervals (pair_interval_i, pair_interval_j), then a row
// of F values per interval.
inline constexpr char plot_interval_interaction[] = "_plot_interval_interaction";
inline constexpr char critical_value_2d[] = "_critical_value_2D:";
inline constexpr char pair_interval_i[] = "interval_i:";
inline constexpr char pair_interval_j[] = "interval_j:";
// The 1D scan: critical_value, interval, distance, the F line.
inline constexpr char plot_qtl[] = "_plot_QTL";
// The partial 2D scan: critical_value, each of the four lists below alone on
// its line with the list on the next, then a row of F values per grid row.
inline constexpr char plot_epistasis[] = "_plot_epistasis";
inline constexpr char interval_i[] = "_interval_i";
inline constexpr char interval_j[] = "_interval_j";
inline constexpr char distance_i[] = "_distance_i";
inline constexpr char distance_j[] = "_distance_j";
// Every peak of the 1D scan (critical_value, titles, a row per peak).
inline constexpr char all_peaks_1d[] = "_all_peaks_1D";
// Every peak of the 2D scan: critval_value with the critical F right after
// it (no blank), titles, a row per peak.
inline constexpr char all_peaks_2d[] = "_all_peaks_2D";
inline constexpr char critval_value[] = "_critval_value";
// The effect tables: titles, then a row per QTL or pair kept.
inline constexpr char qtl_effect[] = "_QTL_effect";
inline constexpr char epistasis_effect[] = "_epistasis_effect";

// ---- heritability companion (RESULT.h2.txt), after each trait line ----

// Heritabilities of the QTL and of the pairs: titles, a row per QTL or pair.
inline constexpr char qtl_heritability[] = "_QTL_heritability";
inline constexpr char epistasis_heritability[] = "_epistasis_heritability";
// The variance components: the summary in parentheses on its line
// ("_variance_components ( ..." single-locus, "_Variance_components(..."
// epistasis), then the titles and the shares.
inline constexpr char variance_components[] = "_variance_components";
inline constexpr char epi_variance_components[] = "_Variance_components";
// The numbers of the summary, each after its label.
inline constexpr char population_mean[] = "population mean:";
inline constexpr char phenotypic_variance[] = "phenotypic variance:";
inline constexpr char total_heritability[] = "Total Heritability:";

// ---- prediction companion (RESULT.pred.txt), after each trait line ----

// The population mean and the level of the prediction.
inline constexpr char prediction[] = "_prediction";
// Starts the predictions over all environments, or in one ("_environment N
// LABEL").
inline constexpr char main_effects[] = "_main_effects";
inline constexpr char environment[] = "_environment";
// The superior genotypes for an increase and for a decrease of the trait.
inline constexpr char superior_increase[] = "_superior_genotype_increase";
inline constexpr char superior_decrease[] = "_superior_genotype_decrease";
// The best and the worst crosses.
inline constexpr char best_crosses[] = "_best_crosses";
inline constexpr char worst_crosses[] = "_worst_crosses";

// ---- the titles of the locus cells, by which the readers know a table ----

// The titles of the row head of a locus: all four in the effect tables, the
// first three in the peak lists and the prediction file, the first in the
// heritability blocks.
inline constexpr const char* locus_titles[4] = {"QTL", "interval", "position", "range"};
// Appended to each of them for the first and for the second locus of a pair.
inline constexpr char first_locus[] = "_i";
inline constexpr char second_locus[] = "_j";

}  // namespace ResultBlocks
