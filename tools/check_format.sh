#!/usr/bin/env bash
# Checks that every C++ source and header of the tree is laid out as
# .clang-format says.
#
#   bash tools/check_format.sh [ROOT]     ROOT: the source tree (default: the
#                                         tree this script belongs to)
#   bash tools/check_format.sh --fix      reformats the tree in place
#
# Layouts differ between clang-format versions, so the check runs only with
# version 14 (Debian 12: clang-format); with another version or none it exits
# 77, which the test reports as skipped. Build trees (build*/) are left out.
# Prints the files that differ and exits 1 when there is one.
set -uo pipefail

fix=0
if [ "${1:-}" = "--fix" ]; then fix=1; shift; fi
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root" || exit 2

cf=""
for c in clang-format-14 clang-format; do
    if command -v "$c" >/dev/null && "$c" --version | grep -q "version 14\."; then cf=$c; break; fi
done
if [ -z "$cf" ]; then
    echo "check_format: clang-format 14 not found (Debian: clang-format), skipped"
    exit 77
fi

mapfile -d '' files < <(find . \( -path './build*' -o -path './.git' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

if [ $fix = 1 ]; then
    "$cf" -i --style=file "${files[@]}"
    exit 0
fi

# One run over every file; --dry-run names each line that would change.
out=$("$cf" --style=file --dry-run --Werror --ferror-limit=1 "${files[@]}" 2>&1)
status=$?
if [ $status -ne 0 ]; then
    printf '%s\n' "$out" | grep -E '^[^ ]+:[0-9]+:[0-9]+: error:' | cut -d: -f1 | sort -u |
        sed 's|^\./||; s|$|: not laid out as .clang-format says (bash tools/check_format.sh --fix)|'
    exit 1
fi
exit 0
