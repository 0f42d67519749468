\name{harrowvine-package}
\alias{harrowvine-package}
\alias{harrowvine}
\alias{hv_available}
\docType{package}
\title{QTL mapping of seed traits with Harrowvine-Seed from R}
\description{
  Runs the programs of Harrowvine-Seed and reads their results as data
  frames. \code{\link{hv_import}} turns a lab's genotype, map and phenotype
  tables (or a VCF file) into the map and data files of a run;
  \code{\link{hv_run}} maps the QTLs and writes the tables;
  \code{\link{read_harrowvine}} reads them; \code{summary}, \code{plot} and
  \code{\link{plot_effects}} show them.
}
\section{Finding the programs}{
  The programs \command{harrowvine-import}, \command{harrowvine-seed} and
  \command{harrowvine-tables} are taken from the folder named by
  \code{options(harrowvine.bin = )}, else from the folder named by the
  environment variable \env{HARROWVINE_BIN}, else from the \env{PATH}.
  A folder that is named but lacks a program is an error naming the
  program and the folder. \code{hv_available()} tells whether all three
  are found.
}
\usage{
hv_available()
}
\value{\code{hv_available} returns \code{TRUE} when the three programs
  are found, else \code{FALSE}.}
\examples{
hv_available()
}
\keyword{package}
