\name{plot.harrowvine_result}
\alias{plot.harrowvine_result}
\title{The F profile along the genome}
\description{
  Draws the F profile of each trait with the chromosomes laid end to end
  (each at its offset, named below the axis), the critical F as a dashed
  line and the QTLs marked at their peaks.
}
\usage{
\method{plot}{harrowvine_result}(x, trait = NULL, engine = c("auto", "ggplot2", "base"), ...)
}
\arguments{
  \item{x}{A \code{harrowvine_result}.}
  \item{trait}{The traits to draw, by number or name; \code{NULL} for all.}
  \item{engine}{\code{"ggplot2"}, \code{"base"} graphics, or
    \code{"auto"}: ggplot2 when it is installed.}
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
}
}
