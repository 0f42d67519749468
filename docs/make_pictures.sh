#!/usr/bin/env bash
# Remakes the pictures of docs/ from the example data sets: runs the analysis
# on each set in "$build"/pictures/ and draws its result with harrowvine-plot
# as PNG at 150 dpi. The overlay comes from a set of three traits that
# harrowvine-simulate makes there.
# Run from anywhere; it builds the programs in build/ (or in the build tree
# named by HV_BUILD_DIR) when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
jobs=$(( jobs > 4 ? 4 : jobs ))
build=${HV_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target harrowvine-seed harrowvine-plot harrowvine-simulate -j"$jobs" >/dev/null
bin=$(cd "$build" && pwd)

# analyse DIR: the analysis of DIR/map.txt and DIR/data.txt into DIR/result.txt.
analyse() {
  (cd "$1" && printf 'map.txt\ndata.txt\nresult.txt\n\n' | "$bin"/harrowvine-seed >/dev/null)
}

# run SET: the analysis of examples/SET and its pictures in BUILD/pictures/SET/png.
run() {
  local dir=$build/pictures/$1
  rm -rf "$dir" && mkdir -p "$dir"
  cp examples/"$1"/map.txt examples/"$1"/data.txt examples/"$1"/harrowvine.conf "$dir"/
  analyse "$dir"
  "$bin"/harrowvine-plot --format png --dpi 150 --data "$dir"/data.txt "$dir"/map.txt "$dir"/result.txt \
    "$dir"/png >/dev/null
}

run single
run two-environments
run epistasis

# Three traits with the QTLs of trait 1 and noise of their own.
traits=$build/pictures/three-traits
rm -rf "$traits" && mkdir -p "$traits"
cp examples/single/harrowvine.conf "$traits"/
"$bin"/harrowvine-simulate --map "$traits"/map.txt --data "$traits"/data.txt --traits 3 --other-traits shared \
  --qtl 1:35:0.9:0.3:0.2:0 --qtl 3:62:0.2:0.6:0:0.2 --seed 20240520 >/dev/null
analyse "$traits"
"$bin"/harrowvine-plot --format png --dpi 150 --overlay "$traits"/map.txt "$traits"/result.txt "$traits"/png >/dev/null

pictures=$build/pictures
cp "$pictures"/single/png/trait1_T1_profile.png docs/profile.png
cp "$pictures"/single/png/trait1_T1_selection.png docs/selection.png
cp "$pictures"/single/png/trait1_T1_effects_1-4.png docs/effects.png
cp "$pictures"/two-environments/png/trait1_T1_profile.png docs/profile-two-environments.png
cp "$pictures"/two-environments/png/trait1_T1_environments.png docs/environments.png
cp "$pictures"/epistasis/png/trait1_T1_epistasis.png docs/epistasis.png
cp "$pictures"/epistasis/png/trait1_T1_pairs.png docs/interval-pairs.png
cp "$traits"/png/overlay_profile.png docs/overlay.png
echo "Pictures written to $root/docs/"
