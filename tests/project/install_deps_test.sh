#!/usr/bin/env bash
# tools/install_deps.sh on a pretend machine: dpkg-query, id, apt-get and sudo
# are stand-ins in a scratch folder that is the whole PATH, so one package at
# a time can be missing and nothing is ever installed. The stand-ins write
# what they were asked to a log.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/install_deps.sh"
bash=$(command -v bash)
env_program=$(command -v env)
work=$(mktemp -d /tmp/hv-install-deps-XXXXXX)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
log=$work/log
mkdir -p "$bin"

# dpkg-query -W -f=FORMAT PACKAGE...: "PACKAGE installed" for each, except
# the packages of FAKE_MISSING (not known: nothing on standard output) and
# those of FAKE_STATES (PACKAGE=STATE each).
{ echo "#!$bash"; cat; } >"$bin/dpkg-query" <<'EOF'
shift 2
status=0
for p in "$@"; do
    state=installed
    for s in ${FAKE_STATES:-}; do [ "${s%%=*}" = "$p" ] && state=${s#*=}; done
    if [[ " ${FAKE_MISSING:-} " == *" $p "* ]]; then
        echo "dpkg-query: no packages found matching $p" >&2
        status=1
    else
        echo "$p $state"
    fi
done
exit $status
EOF
{ echo "#!$bash"; cat; } >"$bin/id" <<'EOF'
echo "${FAKE_UID:-0}"
EOF
{ echo "#!$bash"; cat; } >"$bin/apt-get" <<'EOF'
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$FAKE_LOG"
[ "${3:-}" = install ] && exit "${FAKE_INSTALL_STATUS:-0}"
exit 0
EOF
cat >"$bin/sudo" <<EOF
#!$bash
echo "sudo \$1" >>"\$FAKE_LOG"
exec "$env_program" "\$@"
EOF
chmod +x "$bin"/*

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs the script with the stand-ins only; sets out, err, status and calls
# (the log). Arguments: assignments for the environment, then --, then the
# script's arguments.
run() {
    local vars=()
    while [ "$1" != -- ]; do
        vars+=("$1")
        shift
    done
    shift
    rm -f "$log"
    status=0
    "$env_program" -i PATH="$bin" FAKE_LOG="$log" "${vars[@]}" "$bash" "$script" "$@" \
        >"$work/out" 2>"$work/err" || status=$?
    out=$(<"$work/out")
    err=$(<"$work/err")
    calls=""
    [ -f "$log" ] && calls=$(<"$log")
}

# What each set must bring, whatever order the script keeps.
example_packages="cmake g++ libcairo2-dev libhts-dev libssl-dev make pkg-config"
test_packages="clang clang-format libbenchmark-dev libclang-rt-14-dev libgtest-dev librsvg2-bin libxml2-utils
man-db munge python3-pandas python3-pytest r-base-core r-cran-ggplot2 r-cran-testthat slurm-wlm snakemake"
sorted() { printf '%s\n' $@ | LC_ALL=C sort; }

run -- --list
[ "$(sorted "$out")" = "$(sorted $example_packages)" ] || fail "--list example: $out"
run -- --list tests
[ "$(sorted "$out")" = "$(sorted $example_packages $test_packages)" ] || fail "--list tests: $out"
run -- --list package
[ "$(sorted "$out")" = "$(sorted $example_packages dpkg-dev)" ] || fail "--list package: $out"

# Nothing missing: silent, and apt-get is never called.
run -- tests package
[ $status -eq 0 ] && [ -z "$out$calls" ] || fail "nothing missing: status $status, out '$out', calls '$calls'"

# Each package missing on its own is named, alone, with what it is for; the
# example set does not ask for the packages of the tests.
for p in $example_packages $test_packages dpkg-dev; do
    run FAKE_MISSING="$p" -- --check tests package
    lines=$(grep -c '^missing: ' <<<"$out")
    if [ $status -ne 1 ] || [ "$lines" != 1 ] || ! grep -q "^missing: .* (Debian package $p)$" <<<"$out"; then
        fail "$p missing: status $status, out '$out'"
    fi
    [ -z "$calls" ] || fail "--check called apt-get: $calls"
    run FAKE_MISSING="$p" -- --check example
    if [[ " $example_packages " == *" $p "* ]]; then
        [ $status -eq 1 ] || fail "$p is needed for the example: status $status"
    else
        [ $status -eq 0 ] && [ -z "$out" ] || fail "$p is no need of the example: status $status, out '$out'"
    fi
done

# A removed package whose configuration files stay is missing; one whose
# configuration is pending is there.
run FAKE_STATES="snakemake=config-files man-db=half-configured" -- --check tests
[ $status -eq 1 ] && grep -q '(Debian package snakemake)$' <<<"$out" && ! grep -q man-db <<<"$out" ||
    fail "package states: status $status, out '$out'"

# As root: one apt-get update, then one install of all that is missing.
run FAKE_MISSING="libgtest-dev clang" -- tests
want="apt-get -o DPkg::Lock::Timeout=600 update -qq (DEBIAN_FRONTEND=noninteractive)
apt-get -o DPkg::Lock::Timeout=600 install -y -q libgtest-dev clang (DEBIAN_FRONTEND=noninteractive)"
[ $status -eq 0 ] && [ "$calls" = "$want" ] || fail "root install: status $status, calls '$calls'"

# Not root, with sudo: the same through sudo.
run FAKE_UID=1000 FAKE_MISSING=libhts-dev --
want="sudo DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 update -qq (DEBIAN_FRONTEND=noninteractive)
sudo DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 install -y -q libhts-dev (DEBIAN_FRONTEND=noninteractive)"
[ $status -eq 0 ] && [ "$calls" = "$want" ] || fail "sudo install: status $status, calls '$calls'"

# Not root and no sudo: the command to run as root, and a stop.
mv "$bin/sudo" "$work/sudo"
run FAKE_UID=1000 FAKE_MISSING="libhts-dev libssl-dev" --
[ $status -eq 1 ] && [ -z "$calls" ] &&
    grep -qx '  apt-get update && apt-get install -y libhts-dev libssl-dev' <<<"$err" ||
    fail "no sudo: status $status, calls '$calls', err '$err'"
mv "$work/sudo" "$bin/sudo"

# A failed install is a failure.
run FAKE_MISSING=libcairo2-dev FAKE_INSTALL_STATUS=100 --
[ $status -eq 1 ] && grep -q 'apt-get install failed for: libcairo2-dev' <<<"$err" ||
    fail "failed install: status $status, err '$err'"

# No dpkg-query: no Debian system, the packages named and the set-up left
# to the reader.
mv "$bin/dpkg-query" "$work/dpkg-query"
run FAKE_MISSING=cmake --
[ $status -eq 0 ] && [ -z "$calls" ] && grep -q 'no Debian system.*libssl-dev' <<<"$err" ||
    fail "no dpkg-query: status $status, err '$err'"
mv "$work/dpkg-query" "$bin/dpkg-query"

run -- everything
[ $status -eq 2 ] || fail "unknown set: status $status"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) of install_deps.sh failed"
    exit 1
fi
echo "install_deps.sh: all checks passed"
