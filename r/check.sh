#!/usr/bin/env bash
# Checks the R package r/harrowvine against the built programs: R CMD build,
# R CMD check (no errors, no warnings; its tests run the examples end to
# end), R CMD INSTALL, and the vignette's code through Sweave (which needs no
# LaTeX; the vignette's PDF is made only where pdflatex is installed).
#
#   r/check.sh BIN_DIR WORK_DIR
#
# BIN_DIR holds harrowvine-import, harrowvine-seed and harrowvine-tables.
# Exit status 77 (a skipped test) when R or the package testthat is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
package=$here/harrowvine
source_dir=$(dirname "$here")
bin=$(cd "$1" && pwd)
work=$2

if ! command -v R >/dev/null || ! command -v Rscript >/dev/null; then
  echo "R is not installed: the R package is not checked (Debian: r-base-core)"
  exit 77
fi
if ! Rscript -e 'quit(status = if (requireNamespace("testthat", quietly = TRUE)) 0 else 1)'; then
  echo "The R package testthat is not installed: the R package is not checked (Debian: r-cran-testthat)"
  exit 77
fi
for program in harrowvine-import harrowvine-seed harrowvine-tables; do
  if [ ! -x "$bin/$program" ]; then
    echo "$bin/$program is missing: build it first" >&2
    exit 1
  fi
done

rm -rf "$work"
mkdir -p "$work/library" "$work/vignette"
work=$(cd "$work" && pwd)
cd "$work"
export HARROWVINE_BIN=$bin HARROWVINE_SOURCE_DIR=$source_dir
# R CMD check looks up the package's dependencies in the repositories of
# options(repos); an empty local repository answers without the network.
mkdir -p "$work/repository/src/contrib"
: > "$work/repository/src/contrib/PACKAGES"
echo "options(repos = c(LOCAL = \"file://$work/repository\"))" > "$work/Rprofile"
export R_PROFILE_USER=$work/Rprofile

if command -v pdflatex >/dev/null; then
  R CMD build "$package"
  vignettes=()
else
  R CMD build --no-build-vignettes "$package"
  vignettes=(--ignore-vignettes)
fi
tarball=$(ls harrowvine_*.tar.gz)
R CMD check --no-manual "${vignettes[@]}" "$tarball"
status=$(grep '^Status:' harrowvine.Rcheck/00check.log || true)
echo "R CMD check: ${status:-no status line}"
if [ -z "$status" ] || echo "$status" | grep -q -E 'ERROR|WARNING'; then
  cat harrowvine.Rcheck/00check.log >&2
  exit 1
fi

R CMD INSTALL -l "$work/library" "$tarball"
cd "$work/vignette"
R_LIBS="$work/library" Rscript -e 'utils::Sweave(commandArgs(TRUE)[1])' "$package/vignettes/harrowvine.Rnw"
test -s harrowvine.tex
echo "The vignette's code ran: $work/vignette/harrowvine.tex"
