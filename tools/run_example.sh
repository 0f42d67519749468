#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing
# (tools/install_deps.sh), builds the program if needed and runs it on the
# example data of examples/single/ in the scratch directory build/example-run/.
# HV_JOBS sets the number of parallel build jobs (all cores by default);
# HV_INSTALL_DEPS=0 skips the package check.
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

if [ "${HV_INSTALL_DEPS:-1}" != 0 ]; then
  bash tools/install_deps.sh example
fi

jobs=${HV_JOBS:-$(nproc 2>/dev/null || echo 2)}
# A new tree is configured without the tests, which the example does not
# need; an existing one keeps its settings.
options=()
[ -f build/CMakeCache.txt ] || options=(-DHV_TESTS=OFF)
mkdir -p build
if ! cmake -S . -B build "${options[@]}" >build/configure.log; then
  echo "Configuring build/ failed (the reason is above; cmake's whole output is in build/configure.log)." >&2
  exit 1
fi
echo "Building harrowvine-seed in build/ ($jobs jobs)..."
cmake --build build --target harrowvine-seed -j"$jobs" >build/build.log || {
  cat build/build.log >&2
  echo "Building harrowvine-seed failed (output above, also in build/build.log)." >&2
  exit 1
}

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
