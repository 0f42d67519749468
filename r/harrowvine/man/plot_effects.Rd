\name{plot_effects}
\alias{plot_effects}
\alias{effect_classes}
\title{QTL effects by genotype class}
\description{
  \code{effect_classes} turns the main effects of every QTL into the
  value each genotype class adds to the trait: for the mother P1, F1, P2
  \eqn{A_m, D_m, -A_m}; for the seed (embryo) P1, F1, P2
  \eqn{A_e, D_e, -A_e}; for the seed (endosperm) with three, two, one or no
  P1 alleles (classes 111, 112, 221, 222, the maternal doses first)
  \eqn{1.5 A_e, 0.5 A_e + D_e, -0.5 A_e + D_e, -1.5 A_e}.
  \code{plot_effects} draws them with plus and minus one standard error.
}
\usage{
effect_classes(x, trait = NULL)
plot_effects(x, trait = NULL, engine = c("auto", "ggplot2", "base"), ...)
}
\arguments{
  \item{x}{A \code{harrowvine_result}, or the value of
    \code{\link{read_harrowvine}}.}
  \item{trait}{The traits, by number or name; \code{NULL} for all.}
  \item{engine}{\code{"ggplot2"}, \code{"base"} graphics, or
    \code{"auto"}: ggplot2 when it is installed.}
  \item{...}{Passed to \code{plot} by the base engine.}
}
\details{
  Environment interactions are left out. The standard error of a class
  that adds an additive and a dominance effect treats the two estimates as
  independent.
}
\value{
  \code{effect_classes}: a data frame with trait, trait_name,
  \code{qtl_label} (a factor, chromosome@cM), \code{interval_code},
  \code{part} (maternal or offspring), \code{class}, \code{value} and
  \code{se}. \code{plot_effects}: a ggplot object with the ggplot2 engine,
  else that data frame (with \code{low} and \code{high}), invisibly.
}
\seealso{\code{\link{plot.harrowvine_result}}}
\examples{
if (hv_available()) {
  lab <- system.file("extdata", package = "harrowvine")
  run <- hv_run(hv_import(genotypes = file.path(lab, "genotypes.csv"),
                          map = file.path(lab, "map.csv"),
                          phenotypes = file.path(lab, "phenotypes.csv")),
                settings = list(map_epistasis = 0, Permutation_times = 100),
                method = "jackknife")
  effect_classes(run)
  plot_effects(run, engine = "base")
}
}
