#!/usr/bin/env bash
# Builds the normal (Release) tree build/ and the sanitizer (address +
# undefined) tree build-asan/, and runs every test in both. Exits non-zero on
# the first failure, or when a tree has no tests at all.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

run_tree() {
  local dir=$1; shift
  echo "=== $dir: configure and build ==="
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "=== $dir: tests ==="
  (cd "$dir" && ctest --output-on-failure --no-tests=error --timeout 1200 -j"$jobs")
}

run_tree build
run_tree build-asan -DHV_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The fuzz targets, about a minute each, where clang can build them.
if bash fuzz/run.sh --available; then
  bash fuzz/run.sh "${FUZZ_SECONDS:-60}"
else
  echo "=== fuzz: skipped, clang++ -fsanitize=fuzzer does not link (Debian: clang, libclang-rt-14-dev) ==="
fi
echo "All tests passed in build/ and build-asan/."
