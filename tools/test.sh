#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need when they are
# missing (tools/install_deps.sh tests), builds the normal (Release) tree
# build/ and the sanitizer (address + undefined) tree build-asan/, and runs
# every test in both. Exits non-zero on the first failure, or when a tree has
# no tests at all. HV_JOBS sets the number of parallel jobs (all cores by
# default); HV_INSTALL_DEPS=0 skips the package check.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${HV_JOBS:-$(nproc 2>/dev/null || echo 2)}

if [ "${HV_INSTALL_DEPS:-1}" != 0 ]; then
  bash tools/install_deps.sh tests
fi

run_tree() {
  local dir=$1; shift
  echo "=== $dir: configure and build ==="
  mkdir -p "$dir"
  if ! cmake -S . -B "$dir" -DHV_TESTS=ON "$@" >"$dir/configure.log"; then
    echo "Configuring $dir failed (the reason is above; cmake's whole output is in $dir/configure.log)." >&2
    exit 1
  fi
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
