#!/usr/bin/env bash
# Builds the normal (Release) and the sanitizer (address + undefined) trees and
# runs every test in both. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

run_tree() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

run_tree build
run_tree build-asan -DHV_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
