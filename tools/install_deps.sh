#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing
# Harrowvine-Seed need and that this machine lacks.
#
#   bash tools/install_deps.sh [--check] [--list] [SET...]
#
# SET is one or more of
#   example  what building the programs and running the example need
#            (compiler, CMake, make, pkg-config, cairo, htslib, libcrypto);
#   tests    the example set and what the tests need (GoogleTest, Google
#            Benchmark, clang for the fuzz targets, the SVG checkers,
#            clang-format, Snakemake, Slurm, R, Python, man);
#   package  the example set and what `cpack -G DEB` needs (dpkg-shlibdeps);
# `example` when none is given.
#
# Every missing package is named with what it is for. As root the script then
# runs `apt-get update` once and `apt-get install -y` with the missing ones,
# through sudo when it is not root and sudo is there; otherwise it prints the
# command to run as root and exits 1. With --check it only names the missing
# packages (exit 1 when there are any); --list prints the packages of the sets,
# one a line. On a machine without dpkg-query (not Debian) it says so and
# leaves the set-up to the reader (exit 0): configure names what it misses.
#
# Only bash itself and dpkg-query, id, apt-get and sudo are used.
set -euo pipefail

# package|set|what it is for
needs=(
    "g++|example|the C++17 compiler"
    "cmake|example|CMake, which configures the build"
    "make|example|make, which runs the build"
    "pkg-config|example|pkg-config, which finds cairo and htslib"
    "libcairo2-dev|example|cairo, with which harrowvine-plot paints PDF and PNG"
    "libhts-dev|example|htslib, with which harrowvine-import reads VCF and BCF files"
    "libssl-dev|example|OpenSSL's libcrypto, for the SHA-256 checksums of the run record"
    "libgtest-dev|tests|GoogleTest, which the tests are written with"
    "libbenchmark-dev|tests|Google Benchmark, for the benchmark programs"
    "clang|tests|clang, which builds the fuzz targets"
    "libclang-rt-14-dev|tests|clang's fuzzer and sanitizer runtime"
    "libxml2-utils|tests|xmllint, which checks the SVG pictures"
    "librsvg2-bin|tests|rsvg-convert, which renders the SVG pictures"
    "clang-format|tests|clang-format, for the layout check of the C++ files"
    "snakemake|tests|Snakemake, which runs the workflow"
    "slurm-wlm|tests|Slurm, for the test of the workflow on a cluster"
    "munge|tests|munge, which Slurm authenticates with"
    "r-base-core|tests|R, for the R package"
    "r-cran-testthat|tests|testthat, for the tests of the R package"
    "r-cran-ggplot2|tests|ggplot2, which the R package draws with"
    "python3-pytest|tests|pytest, for the tests of the Python module"
    "python3-pandas|tests|pandas, which the Python module reads tables with"
    "man-db|tests|man, which shows the installed manual pages"
    "dpkg-dev|package|dpkg-shlibdeps, which works out the Debian package's dependencies"
)

usage() {
    echo "usage: bash tools/install_deps.sh [--check] [--list] [example|tests|package...]" >&2
    exit 2
}

check_only=0
list_only=0
sets=()
for arg in "$@"; do
    case $arg in
    --check) check_only=1 ;;
    --list) list_only=1 ;;
    example | tests | package) sets+=("$arg") ;;
    *) usage ;;
    esac
done
[ ${#sets[@]} -eq 0 ] && sets=(example)

# Whether the need of set `1` belongs to one of the chosen sets (every set
# includes the example set).
wanted() {
    local s
    [ "$1" = example ] && return 0
    for s in "${sets[@]}"; do
        [ "$s" = "$1" ] && return 0
    done
    return 1
}

packages=()
declare -A purpose
for line in "${needs[@]}"; do
    IFS='|' read -r pkg set what <<<"$line"
    if wanted "$set"; then
        packages+=("$pkg")
        purpose[$pkg]=$what
    fi
done

if [ $list_only -eq 1 ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "install_deps: dpkg-query not found, so this is no Debian system: install these by hand" \
        "(Debian names): ${packages[*]}" >&2
    exit 0
fi

# A package counts as present once its files are unpacked, also when its
# configuration is still pending.
declare -A present
while read -r pkg status; do
    case $status in
    installed | half-configured | triggers-awaited | triggers-pending | unpacked) present[$pkg]=1 ;;
    esac
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)

missing=()
for pkg in "${packages[@]}"; do
    if [ -z "${present[$pkg]:-}" ]; then
        missing+=("$pkg")
        echo "missing: ${purpose[$pkg]} (Debian package $pkg)"
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
if [ $check_only -eq 1 ]; then
    echo "install_deps: ${#missing[@]} package(s) missing: ${missing[*]}"
    exit 1
fi

command_line="apt-get update && apt-get install -y ${missing[*]}"
if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    run=()
elif command -v sudo >/dev/null 2>&1; then
    run=(sudo DEBIAN_FRONTEND=noninteractive)
else
    echo "install_deps: these packages are missing, and installing them needs root (no sudo here)." >&2
    echo "Run as root:" >&2
    echo "  $command_line" >&2
    echo "then start this again." >&2
    exit 1
fi

echo "install_deps: ${run[*]:+${run[0]} }$command_line"
# Another apt (an unattended upgrade, say) holding the lock is waited for.
wait_lock=(-o DPkg::Lock::Timeout=600)
if ! "${run[@]}" apt-get "${wait_lock[@]}" update -qq; then
    echo "install_deps: apt-get update failed; the packages were not installed: ${missing[*]}" >&2
    exit 1
fi
if ! "${run[@]}" apt-get "${wait_lock[@]}" install -y -q "${missing[@]}"; then
    echo "install_deps: apt-get install failed for: ${missing[*]}" >&2
    exit 1
fi
echo "install_deps: installed ${missing[*]}"
