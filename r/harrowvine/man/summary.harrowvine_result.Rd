\name{summary.harrowvine_result}
\alias{summary.harrowvine_result}
\alias{print.summary.harrowvine_result}
\alias{print.harrowvine_result}
\title{Summary of a run: the QTLs of each trait}
\description{
  For every trait, the QTLs in genome order with their label
  (chromosome@cM), interval code, position, support interval, peak F and
  LOD, percent of the phenotypic variance explained (PVE) and the estimate
  of every effect, a star after each significant one, and the epistatic
  pairs; the critical F and its LOD beside the trait. LOD and PVE are
  \code{NA} for tables made without the run's record.
}
\usage{
\method{summary}{harrowvine_result}(object, ...)
\method{print}{summary.harrowvine_result}(x, ...)
\method{print}{harrowvine_result}(x, ...)
}
\arguments{
  \item{object, x}{A \code{harrowvine_result}, or for the print method of
    the summary its value.}
  \item{...}{Not used.}
}
\value{
  \code{summary} returns an object of class
  \code{summary.harrowvine_result}: a list whose \code{traits} holds, per
  trait, \code{trait}, \code{trait_name}, \code{critical_F},
  \code{critical_lod}, \code{qtls}
  and \code{pairs} (data frames of the printed columns).
}
\seealso{\code{\link{hv_run}}, \code{\link{read_harrowvine}}}
\examples{
if (hv_available()) {
  lab <- system.file("extdata", package = "harrowvine")
  run <- hv_run(hv_import(genotypes = file.path(lab, "genotypes.csv"),
                          map = file.path(lab, "map.csv"),
                          phenotypes = file.path(lab, "phenotypes.csv")),
                settings = list(map_epistasis = 0, Permutation_times = 100),
                method = "jackknife")
  summary(run)
}
}
