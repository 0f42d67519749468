\name{hv_import}
\alias{hv_import}
\alias{print.harrowvine_input}
\title{Map and data files from a lab's tables or a VCF file}
\description{
  Runs \command{harrowvine-import} to write the map file and the data file
  of a run from a genotype table, a map table and a phenotype table, or
  from a VCF (or BCF) file of the lines with the two parents as samples.
}
\usage{
hv_import(genotypes = NULL, map = NULL, phenotypes, vcf = NULL, parents = NULL,
          cm_per_mb = NULL, bin = NULL, codes = NULL, mother = NULL, father = NULL,
          environment = NULL, replication = NULL,
          mode = c("embryo", "endosperm"), map_function = c("K", "H", "HW"),
          dir = tempfile("harrowvine-"))
\method{print}{harrowvine_input}(x, ...)
}
\arguments{
  \item{genotypes}{The genotype table: a file (comma-, semicolon- or
    tab-separated) or a data frame; a label column, then one column per
    marker, one row per line.}
  \item{map}{The map table (marker, chromosome, position in cM), a file or
    a data frame.}
  \item{phenotypes}{The phenotype table: mother and father columns,
    optional environment and replication columns, every other column a
    trait (\code{NA}, \code{.} or empty for a missing value).}
  \item{vcf}{A VCF or BCF file in place of \code{genotypes}.}
  \item{parents}{With \code{vcf}: the sample names of the two parents.}
  \item{cm_per_mb}{With \code{vcf} and no \code{map}: positions from the
    physical ones, this many cM per Mb.}
  \item{bin}{With \code{vcf}: markers closer than this many cM thinned to
    one.}
  \item{codes}{The genotype codes, as \command{harrowvine-import --codes}
    takes them (\code{"P1=A,P2=B,F1=H"}).}
  \item{mother, father, environment, replication}{Header names of those
    columns of the phenotype table, when they are not these words.}
  \item{mode}{The data file's mode: the offspring tissue is the embryo or
    the endosperm.}
  \item{map_function}{The map function of the map file: Kosambi (K),
    Haldane (H) or none (HW).}
  \item{dir}{The folder the files are written into (created when missing).}
  \item{x}{An object returned by \code{hv_import}.}
  \item{...}{Not used.}
}
\details{
  A data frame is written as a comma-separated file into \code{dir} first;
  a cell holding a comma, a quote or a line break is refused. The programs
  are found as \code{\link{harrowvine-package}} explains.
}
\value{
  An object of class \code{harrowvine_input}: a list with \code{map} and
  \code{data} (the paths of the files written), \code{dir} and
  \code{report} (what the program said about the import). Give it to
  \code{\link{hv_run}} as it is.
}
\seealso{\code{\link{hv_run}}}
\examples{
if (hv_available()) {
  lab <- system.file("extdata", package = "harrowvine")
  input <- hv_import(genotypes = file.path(lab, "genotypes.csv"),
                     map = file.path(lab, "map.csv"),
                     phenotypes = file.path(lab, "phenotypes.csv"))
  input
}
}
