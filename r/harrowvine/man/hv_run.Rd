\name{hv_run}
\alias{hv_run}
\alias{hv_load}
\alias{harrowvine_result}
\title{Map QTLs with harrowvine-seed}
\description{
  \code{hv_run} writes a settings file, runs \command{harrowvine-seed} on a
  map file and a data file and \command{harrowvine-tables} on its result,
  all in a folder of their own, and returns the run with its tables read.
  \code{hv_load} reads the result file of an earlier run in the same way.
}
\usage{
hv_run(map, data, settings = list(), traits = NULL, threads = NULL,
       method = NULL, config = NULL, dir = tempfile("harrowvine-"))
hv_load(map, result, data = NULL, settings = NULL, dir = tempfile("harrowvine-"))
}
\arguments{
  \item{map}{The map file, or the object returned by \code{\link{hv_import}}
    (then without \code{data}).}
  \item{data}{The data file.}
  \item{settings}{A named list of settings of \file{harrowvine.conf}, each
    one number, named with or without the leading underscore in any letter
    case: \code{list(map_epistasis = 0, Permutation_times = 100)}. An
    unknown name is an error. A setting not given keeps its value in
    \code{config}, or the program's default.}
  \item{traits}{The traits to analyse: numbers from 1, ranges such as
    \code{"2-5"}, or names. The tables of such a run are made without the
    data file (whose traits are not those of the result file), so their
    \code{mode} column is \code{NA}. The traits keep their numbers in the
    data file.}
  \item{threads}{The number of threads (1 to 1024); the result is the same
    for every number.}
  \item{method}{How the effects are estimated: \code{"gibbs"} (Gibbs
    sampling; the settings must not set \code{Gibbs_sample_size} to 0) or
    \code{"jackknife"} (sets \code{Gibbs_sample_size} to 0). \code{NULL}
    leaves it to the settings.}
  \item{config}{A settings file to start from; \code{settings} take the
    place of its lines.}
  \item{dir}{The folder of the run (created when missing): it receives
    \file{harrowvine.conf}, \file{result.txt} with its companion files, the
    programs' console output and the folder \file{tables}.}
  \item{result}{The result file of an earlier run.}
}
\details{
  The programs are run with their arguments one by one (each quoted for
  the shell that \code{system2} uses), so file names with blanks or quotes
  are safe. When a program fails, the error carries its message.
}
\value{
  An object of class \code{harrowvine_result}: a list with \code{dir},
  \code{map}, \code{data}, \code{result}, \code{settings} (the files),
  \code{tables_dir}, \code{record} (the folder \file{result.txt.record}
  of the program's numbers at full precision; \code{NULL} for a result of
  a version that wrote none), \code{console} (the program's standard
  output) and
  \code{tables}, the data frames of \code{\link{read_harrowvine}}. It has
  \code{print}, \code{summary} and \code{plot} methods.
}
\seealso{\code{\link{read_harrowvine}}, \code{\link{summary.harrowvine_result}},
  \code{\link{plot.harrowvine_result}}, \code{\link{plot_effects}}}
\examples{
if (hv_available()) {
  lab <- system.file("extdata", package = "harrowvine")
  input <- hv_import(genotypes = file.path(lab, "genotypes.csv"),
                     map = file.path(lab, "map.csv"),
                     phenotypes = file.path(lab, "phenotypes.csv"))
  run <- hv_run(input, settings = list(map_epistasis = 0, Permutation_times = 100),
                method = "jackknife", threads = 2)
  run
}
}
