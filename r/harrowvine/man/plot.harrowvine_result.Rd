\name{plot.harrowvine_result}
\alias{plot.harrowvine_result}
\title{The F or LOD profile along the genome}
\description{
  Draws the F (or LOD) profile of each trait with the chromosomes laid end
  to end (each at its offset, named below the axis), the critical value as a
  line, or the thresholds at the levels chosen, and the QTLs marked at
  their peaks and labelled chromosome@cM.
}
\usage{
\method{plot}{harrowvine_result}(x, trait = NULL, engine = c("auto", "ggplot2", "base"),
     statistic = c("F", "lod"), alpha = NULL, ...)
}
\arguments{
  \item{x}{A \code{harrowvine_result}.}
  \item{trait}{The traits to draw, by number or name; \code{NULL} for all.}
  \item{engine}{\code{"ggplot2"}, \code{"base"} graphics, or
    \code{"auto"}: ggplot2 when it is installed.}
  \item{statistic}{\code{"F"}, or \code{"lod"}: the LOD equivalent of F
    (\eqn{(n/2)\log_{10}(1 + F\,df_1/df_2)}) on the y axis, with the
    thresholds' LOD. LOD needs the tables of a run with its record.}
  \item{alpha}{\code{NULL}: the run's own critical value; else genome-wide
    levels among those of \code{read_harrowvine(x)$thresholds} (0.1, 0.05,
    0.01 and the run's \code{_SL_QTL}), each drawn as a line of its own.}
  \item{...}{Passed to \code{plot} by the base engine.}
}
\value{A ggplot object with the ggplot2 engine (print it to draw it);
  \code{x}, invisibly, with the base engine.}
\seealso{\code{\link{plot_effects}}}
\examples{
if (hv_available()) {
  lab <- system.file("extdata", package = "harrowvine")
  run <- hv_run(hv_import(genotypes = file.path(lab, "genotypes.csv"),
                          map = file.path(lab, "map.csv"),
                          phenotypes = file.path(lab, "phenotypes.csv")),
                settings = list(map_epistasis = 0, Permutation_times = 100),
                method = "jackknife")
  plot(run, engine = "base")
  plot(run, engine = "base", statistic = "lod", alpha = c(0.1, 0.05, 0.01))
}
}
