#!/usr/bin/env bash
# Remakes the pictures of docs/ from the example data sets: runs the analysis
# on each set in "$build"/pictures/, draws its result with harrowvine-plot and
# turns the SVG files into PNG with rsvg-convert (Debian: librsvg2-bin).
# Run from anywhere; it builds the two programs in build/ (or in the build
# tree named by HV_BUILD_DIR) when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is needed (apt-get install librsvg2-bin)" >&2; exit 1; }
jobs=$(nproc 2>/dev/null || echo 2)
build=${HV_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target harrowvine-seed harrowvine-plot -j"$jobs" >/dev/null
bin=$(cd "$build" && pwd)

# run SET: the analysis and the SVG pictures of examples/SET in BUILD/pictures/SET.
run() {
  local dir=$build/pictures/$1
  rm -rf "$dir" && mkdir -p "$dir"
  cp examples/"$1"/map.txt examples/"$1"/data.txt examples/"$1"/harrowvine.conf "$dir"/
  (cd "$dir" && printf 'map.txt\ndata.txt\nresult.txt\n\n' | "$bin"/harrowvine-seed >/dev/null)
  "$bin"/harrowvine-plot "$dir"/map.txt "$dir"/result.txt "$dir"/svg >/dev/null
}

run single
run two-environments
run epistasis
rsvg-convert -o docs/profile.png "$build"/pictures/single/svg/trait1_T1_profile.svg
rsvg-convert -o docs/selection.png "$build"/pictures/single/svg/trait1_T1_selection.svg
rsvg-convert -o docs/profile-two-environments.png "$build"/pictures/two-environments/svg/trait1_T1_profile.svg
rsvg-convert -o docs/epistasis.png "$build"/pictures/epistasis/svg/trait1_T1_epistasis.svg
rsvg-convert -o docs/interval-pairs.png "$build"/pictures/epistasis/svg/trait1_T1_pairs.svg
echo "Pictures written to $root/docs/"
