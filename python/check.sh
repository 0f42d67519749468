#!/usr/bin/env bash
# Runs the tests of the Python module python/harrowvine against the built
# programs.
#
#   python/check.sh BIN_DIR WORK_DIR
#
# The interpreter is $HV_PYTHON, else the first of /usr/bin/python3 and the
# python3 of the PATH that has pytest (Debian's python3-pytest and
# python3-pandas belong to /usr/bin/python3, which need not be the first
# python3 of the PATH). Exit status 77 (a skipped test) without pytest.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$1" && pwd)
work=$2

python=
for candidate in ${HV_PYTHON:-} /usr/bin/python3 "$(command -v python3 || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ] && "$candidate" -c 'import pytest' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ]; then
  echo "pytest is not installed: the Python module is not tested (Debian: python3-pytest)"
  exit 77
fi
if ! "$python" -c 'import pandas' 2>/dev/null; then
  echo "pandas is not installed for $python: only the tables as lists of dicts are tested (Debian: python3-pandas)"
fi

rm -rf "$work"
mkdir -p "$work"
export HARROWVINE_BIN=$bin
cd "$here"
exec "$python" -m pytest -q -p no:cacheprovider --basetemp="$work/pytest" tests
