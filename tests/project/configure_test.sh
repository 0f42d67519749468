#!/usr/bin/env bash
# Configure with libraries hidden, in scratch build trees: a missing library
# stops configure with one line naming it and its Debian package, and
# without GoogleTest (or with -DHV_TESTS=OFF) the programs configure alone.
#
#   bash configure_test.sh SOURCE_DIR [CXX_COMPILER]
set -uo pipefail
source_dir=$1
compiler=${2:-}
work=$(mktemp -d /tmp/hv-configure-XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Configures a fresh tree with cmake's options `$@` (assignments in front of
# the call go to cmake's environment); sets status, err and targets (the
# build tree's target names).
configure() {
    rm -rf "$work/build"
    local options=("$@")
    [ -n "$compiler" ] && options+=(-DCMAKE_CXX_COMPILER="$compiler")
    status=0
    cmake -S "$source_dir" -B "$work/build" "${options[@]}" >"$work/out" 2>"$work/err" || status=$?
    err=$(<"$work/err")
    targets=""
    [ $status -eq 0 ] && targets=$(cmake --build "$work/build" --target help 2>/dev/null)
}

# Names one missing library on a line of its own.
expect_missing() {
    local what=$1 package=$2
    grep -qx "Missing: $what.* (Debian package $package)" <<<"$err" || fail "no line for $package in: $err"
}

# pkg-config finds nothing: cairo and fontconfig are missing, htslib is still
# found by its library and header.
PKG_CONFIG_LIBDIR=/nonexistent configure
[ $status -ne 0 ] || fail "configure went on without cairo"
expect_missing cairo libcairo2-dev
expect_missing fontconfig libfontconfig-dev
[ "$(grep -c '^Missing: ' <<<"$err")" = 2 ] || fail "only cairo and fontconfig are missing: $err"
grep -q 'A required package was not found' <<<"$err" && fail "a finder's own error instead of the names: $err"

# No pkg-config, no htslib, no OpenSSL: all three named at once.
configure -DPKG_CONFIG_EXECUTABLE=/nonexistent -DHV_CHECK_HTS_LIBRARY=HV_CHECK_HTS_LIBRARY-NOTFOUND \
    -DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON
[ $status -ne 0 ] || fail "configure went on without pkg-config, htslib and libcrypto"
expect_missing pkg-config pkg-config
expect_missing htslib libhts-dev
expect_missing "OpenSSL's libcrypto" libssl-dev

# The benchmarks ask for Google Benchmark only when they are built.
configure -DHV_BUILD_BENCH=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
[ $status -ne 0 ] || fail "configure went on without Google Benchmark"
expect_missing "Google Benchmark" libbenchmark-dev

# Without GoogleTest the programs configure, the tests are left out with a
# warning that names the package.
configure -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
[ $status -eq 0 ] || fail "configure without GoogleTest failed: $err"
grep -q 'GoogleTest not found (Debian package libgtest-dev)' <<<"$err" || fail "no warning without GoogleTest: $err"
grep -q '\.\.\. harrowvine-seed$' <<<"$targets" || fail "no target harrowvine-seed without GoogleTest"
grep -q '\.\.\. test_' <<<"$targets" && fail "test programs without GoogleTest"

# The tests switched off, by either name: no warning, no test program.
for option in -DHV_TESTS=OFF -DHV_BUILD_TESTS=OFF; do
    configure "$option"
    [ $status -eq 0 ] || fail "configure with $option failed: $err"
    grep -q 'GoogleTest' <<<"$err" && fail "a GoogleTest warning with $option: $err"
    grep -q '\.\.\. harrowvine-plot$' <<<"$targets" || fail "no target harrowvine-plot with $option"
    grep -q '\.\.\. test_' <<<"$targets" && fail "test programs with $option"
done

# And by default, with everything there, the tests are built.
configure
[ $status -eq 0 ] && grep -q '\.\.\. test_driver$' <<<"$targets" || fail "no test_driver by default: $err"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) of configure failed"
    exit 1
fi
echo "configure: all checks passed"
