\name{read_harrowvine}
\alias{read_harrowvine}
\alias{print.harrowvine_tables}
\title{The tables of a run as data frames}
\description{
  Reads the tab-separated tables that \command{harrowvine-tables} wrote
  and returns them, with tables derived from them, as typed data frames.
}
\usage{
read_harrowvine(x)
\method{print}{harrowvine_tables}(x, ...)
}
\arguments{
  \item{x}{A \code{harrowvine_result} (from \code{\link{hv_run}} or
    \code{\link{hv_load}}), or a folder of tables; for \code{print}, the
    value of \code{read_harrowvine}.}
  \item{...}{Not used.}
}
\details{
  Every cell is read as the table prints it: \code{NA} is missing; the
  chromosome columns are factors with the chromosomes in map order, the
  environment columns factors; \code{significant}, \code{chosen} and
  \code{observed} are logical; trait, interval, rank and crosses integer;
  the label columns (trait name, QTL, markers, effect, mode, section,
  mother, father, offspring) text; every other column numeric when all its
  cells are numbers, else text, so columns added to the tables are read
  too. A cell that does not fit its column is an error naming the file
  and the column.
}
\value{
  A list of class \code{harrowvine_tables} with these data frames
  (\code{NULL} where the run wrote no such table):
  \item{qtls}{One row per QTL: trait, trait name, QTL label, chromosome,
    interval, markers, position, genome position, support interval, and
    \code{F}, the peak of the profile at the QTL, and \code{critical_F}.}
  \item{effects}{One row per QTL and effect (\file{qtl_effects.tsv}).}
  \item{effects_wide}{One row per QTL: the locus columns and, for every
    effect, its estimate (named by the effect, such as \code{Am}, or
    \code{AmE1} for the interaction in environment 1), \code{Am_se} and
    \code{Am_p}.}
  \item{pairs, pairs_wide}{The epistatic pairs and their effects, long
    (\file{epistasis_effects.tsv}) and wide.}
  \item{profile}{The F profile (\file{profile.tsv}).}
  \item{thresholds}{One row per trait: the critical F of the profile
    (\code{critical_F}), of the cofactor selection, the pair selection and
    the two-dimensional scan.}
  \item{selection, pair_selection, scan2d}{The cofactor selection, the
    interval-pair selection and the two-dimensional scan.}
  \item{variance_components}{One row per trait: mean, phenotypic variance,
    heritabilities.}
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
  tables$effects_wide[c("qtl", "position", "Am", "Am_p", "Ae", "Ae_p")]
  subset(tables$effects, significant, c(qtl, effect, estimate, se, p))
}
}
