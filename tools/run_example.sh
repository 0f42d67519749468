#!/usr/bin/env bash
# Builds the program if needed and runs it on the example data of
# examples/single/ in the scratch directory build/example-run/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
example=examples/single
run_dir=build/example-run

for f in map.txt data.txt; do
  if [ ! -f "$example/$f" ]; then
    echo "The example is missing: $example/$f not found." >&2
    exit 1
  fi
done

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build >/dev/null
cmake --build build --target harrowvine-seed -j"$jobs"

rm -rf "$run_dir"
mkdir -p "$run_dir"
cp "$example/map.txt" "$example/data.txt" "$run_dir/"
# Without a settings file the program writes one with the defaults.
if [ -f "$example/harrowvine.conf" ]; then cp "$example/harrowvine.conf" "$run_dir/"; fi

status=0
(cd "$run_dir" && printf 'map.txt\ndata.txt\nresult.txt\n\n' | "$root/build/harrowvine-seed") || status=$?

echo
if [ -f "$run_dir/result.txt" ]; then
  echo "Result file: $root/$run_dir/result.txt"
else
  echo "No result file was written (in $root/$run_dir)."
fi
exit "$status"
