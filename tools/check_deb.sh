#!/usr/bin/env bash
# Builds the Debian package from the build tree (cpack -G DEB), installs it
# with apt-get, checks the installed programs, manual pages, workflow and
# examples, runs the example through the installed harrowvine-seed (its
# result files must be the expected ones of tests/driver/golden/single-default
# byte for byte), and removes the package again, also when a check fails.
#
#   bash tools/check_deb.sh [BUILD]      (BUILD: build/ by default)
#
# Installs what building the package lacks first (tools/install_deps.sh
# package; HV_INSTALL_DEPS=0 skips it). Needs root or sudo, and stops when
# harrowvine-seed is installed already (an installed package is never
# replaced or removed by this script).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
jobs=${HV_JOBS:-$(nproc 2>/dev/null || echo 2)}

if [ "$(id -u)" = 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "check_deb: installing the package needs root or sudo." >&2
  exit 1
fi
if dpkg-query -W -f='${db:Status-Status}\n' harrowvine-seed 2>/dev/null | grep -qx installed; then
  echo "check_deb: harrowvine-seed is installed on this machine already; remove it first" \
    "(apt-get remove harrowvine-seed)." >&2
  exit 1
fi

# cpack works out the dependencies with dpkg-shlibdeps (dpkg-dev).
if [ "${HV_INSTALL_DEPS:-1}" != 0 ]; then
  bash tools/install_deps.sh package
fi

echo "=== Debian package: build ==="
mkdir -p "$build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DHV_TESTS=OFF >"$build/configure.log"
fi
cmake --build "$build" -j"$jobs" >/dev/null
rm -f "$build"/harrowvine-seed_*.deb
(cd "$build" && cpack -G DEB >cpack.log) || {
  cat "$build/cpack.log" >&2
  exit 1
}
debs=("$build"/harrowvine-seed_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
  echo "check_deb: cpack made no harrowvine-seed_VERSION_ARCH.deb in $build" >&2
  exit 1
}
deb=${debs[0]}
echo "$deb"
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libhts libcairo2 libssl; do
  grep -q "$lib" <<<"$depends" || {
    echo "check_deb: the package does not depend on $lib" >&2
    exit 1
  }
done

work=$(mktemp -d /tmp/hv-check-deb-XXXXXX)
chmod 755 "$work"
installed=0
cleanup() {
  if [ $installed -eq 1 ]; then
    echo "=== Debian package: remove ==="
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq harrowvine-seed >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "=== Debian package: install ==="
# apt-get reads a local file as its own unprivileged user: a copy it can read.
cp "$deb" "$work/"
chmod 644 "$work/$(basename "$deb")"
installed=1
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$work/$(basename "$deb")" >/dev/null

echo "=== Debian package: check ==="
share=/usr/share/harrowvine-seed
for page in man/*.1; do
  program=$(basename "$page" .1)
  [ "$(/usr/bin/"$program" --version)" = "$program $version" ] || {
    echo "check_deb: /usr/bin/$program --version does not print \"$program $version\"" >&2
    exit 1
  }
  cmp "$page" "/usr/share/man/man1/$program.1"
  if command -v man >/dev/null 2>&1 && [ "$(man -w "$program")" != "/usr/share/man/man1/$program.1" ]; then
    echo "check_deb: man -w $program: $(man -w "$program" 2>&1)" >&2
    exit 1
  fi
done
for f in workflow/Snakefile workflow/config.yaml examples/single/map.txt examples/single/data.txt; do
  cmp "$f" "$share/$f"
done

mkdir "$work/run"
cp "$share"/examples/single/* "$work/run/"
(cd "$work/run" && /usr/bin/harrowvine-seed map.txt data.txt result.txt >console.txt)
for f in result.txt result.txt.h2.txt; do
  cmp "$work/run/$f" "$root/tests/driver/golden/single-default/$f"
done
echo "The installed harrowvine-seed wrote the example's result files."

cleanup
installed=0
trap - EXIT
if [ -e /usr/bin/harrowvine-seed ]; then
  echo "check_deb: /usr/bin/harrowvine-seed is still there after the removal" >&2
  exit 1
fi
echo "Debian package checked: $deb built, installed, ran the example, removed."
