\name{read_harrowvine}
\alias{read_harrowvine}
\alias{print.harrowvine_tables}
\title{The tables of a run as data frames}
\description{
  Reads the tab-separated tables that \command{harrowvine-tables} wrote,
  or the record that \command{harrowvine-seed} writes beside its result
  file, and returns them, with tables derived from them, as typed data
  frames.
}
\usage{
read_harrowvine(x)
\method{print}{harrowvine_tables}(x, ...)
}
\arguments{
  \item{x}{A \code{harrowvine_result} (from \code{\link{hv_run}} or
    \code{\link{hv_load}}), a folder of tables, a record folder
    (\file{RESULT.record}: the program's numbers at full precision), or a
    result file beside its record; for \code{print}, the value of
    \code{read_harrowvine}.}
  \item{...}{Not used.}
}
\details{
  Every cell is read as the table prints it: \code{NA} is missing; the
  chromosome columns are factors with the chromosomes in map order, the
  environment columns factors with the data file's labels;
  \code{significant}, \code{in_result_file}, \code{used_by_run},
  \code{chosen} and \code{observed} are logical; trait, QTL and pair
  numbers, intervals, ranks and counts integer; the label columns
  (trait name, \code{qtl_label}, \code{interval_code}, markers, effect,
  mode, section, ...) text; every other column numeric when all its cells
  are numbers, else text, so columns added to the tables are read too. A
  cell that does not fit its column is an error naming the file and the
  column.

  Tables of earlier versions of \command{harrowvine-tables}, which held
  the interval code under \code{qtl} and wrote \code{yes}/\code{no}, are
  read under today's names: \code{interval_code}, with \code{qtl_label}
  made from the chromosome and position. They have no \code{qtl.tsv}: the
  \code{qtls} are then one row per QTL of the effect table, with the peak
  F of the profile at the QTL. The column names are those of
  \file{docs/tables.md} of the project.

  A record folder has no mode, selection, scan and prediction tables;
  its effect tables get the locus columns of \file{qtl.tsv} and
  \file{pairs.tsv} joined in.
}
\value{
  A list of class \code{harrowvine_tables} with these data frames
  (\code{NULL} where the source has no such table):
  \item{qtls}{One row per QTL (\file{qtl.tsv}): trait, \code{qtl}
    (its number), \code{qtl_label}, \code{interval_code}, chromosome,
    interval, markers, positions, support and drop intervals, peak
    \code{F}, \code{lod}, \code{p}, \code{pve}, \code{h2},
    \code{in_result_file}, and the trait's \code{critical_F} and
    \code{critical_lod}.}
  \item{effects}{One row per QTL and effect (\file{qtl_effects.tsv}):
    estimate, se, t, df, p, neg_log10_p, significant, h2, pve.}
  \item{effects_wide}{One row per QTL: the locus columns and, for every
    effect, its estimate (named by the effect, such as \code{Am}, or
    \code{AmE_E1} for the interaction level in the environment E1),
    \code{Am_se} and \code{Am_p}.}
  \item{pairs, pairs_wide}{The epistatic pairs' effects, long
    (\file{epistasis_effects.tsv}) and wide.}
  \item{pair_loci}{One row per epistatic pair (\file{pairs.tsv}).}
  \item{profile}{The genome scan (\file{profile.tsv}): F, p, LOD per
    position.}
  \item{thresholds}{The critical values per trait, scan and genome-wide
    level (\file{thresholds.tsv}: 0.1, 0.05, 0.01 and the run's).}
  \item{critical_values}{One row per trait: the critical F of the genome
    scan and its LOD, of the cofactor selection, the pair selection and the
    two-dimensional scan.}
  \item{traits}{One row per trait (\file{traits.tsv}): analysis,
    observations, degrees of freedom, settings, mean, V(P).}
  \item{model_variances}{The variance components of the final model
    (\file{model_variances.tsv}).}
  \item{selection, pair_selection, scan2d}{The cofactor selection, the
    interval-pair selection and the two-dimensional scan.}
  \item{variance_components}{One row per trait: mean, phenotypic variance,
    heritabilities of the companion file.}
  \item{heritabilities}{The heritability of every effect.}
  \item{predictions}{Superior genotypes and best crosses.}
  \item{chromosomes}{The chromosome names in map order.}
}
\seealso{\command{harrowvine-tables}(1) for every column.}
\examples{
if (hv_available()) {
  lab <- system.file("extdata", package = "harrowvine")
  run <- hv_run(hv_import(genotypes = file.path(lab, "genotypes.csv"),
                          map = file.path(lab, "map.csv"),
                          phenotypes = file.path(lab, "phenotypes.csv")),
                settings = list(map_epistasis = 0, Permutation_times = 100),
                method = "jackknife")
  tables <- read_harrowvine(run)
  tables$qtls[c("qtl_label", "interval_code", "F", "lod", "pve")]
  tables$effects_wide[c("qtl_label", "Am", "Am_se", "Am_p", "Ae", "Ae_p")]
  subset(tables$effects, significant, c(qtl_label, effect, estimate, se, neg_log10_p))
  record <- read_harrowvine(run$record)
  all.equal(record$qtls, tables$qtls)
}
}
