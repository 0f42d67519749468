#!/usr/bin/env bash
# Runs tools/check_layers.sh on small trees of one file each: every include
# the layers allow passes, every other one is reported with its file and line.
#
#   bash tools/check_layers_test.sh
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
check="$here/check_layers.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/hv-layers-XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
# case FILE INCLUDE EXPECTED(pass|fail): a tree holding FILE, whose third line
# includes INCLUDE, with a header beside it (beside.h) and one file per folder
# the include could name.
case_of() {
    local file=$1 include=$2 expected=$3 tree out status
    tree="$work/tree$((++cases))"
    mkdir -p "$tree/$(dirname "$file")"
    printf '// A file.\n\n#include "%s"\n' "$include" >"$tree/$file"
    touch "$tree/$(dirname "$file")/beside.h"
    out=$(bash "$check" "$tree" 2>&1)
    status=$?
    if [ "$expected" = pass ] && [ $status -ne 0 ]; then
        echo "FAIL: $file including \"$include\" was refused: $out"
        failures=$((failures + 1))
    elif [ "$expected" = fail ]; then
        if [ $status -ne 1 ] || [[ $out != *"$file:3: "*"may not include \"$include\""* ]]; then
            echo "FAIL: $file including \"$include\" was not reported (status $status): $out"
            failures=$((failures + 1))
        fi
    fi
}
cases=0

# Sources of the layers.
case_of numeric/a.cpp numeric/b.h pass
case_of numeric/a.cpp input/data.h fail
case_of input/a.cpp numeric/types.h pass
case_of input/a.cpp models/hend3_st.h fail
case_of models/a.h input/data.h fail
case_of selection/a.cpp models/hend3_st.h pass
case_of selection/a.cpp input/data.h pass
case_of selection/a.cpp mapping/mcim.h fail
case_of mapping/a.cpp selection/mk_slct.h pass
case_of mapping/a.cpp numeric/types.h pass
case_of mapping/a.cpp driver/settings.h fail
case_of driver/a.cpp mapping/mcim.h pass
case_of driver/a.cpp hv_version.h pass
case_of mapping/a.cpp hv_version.h fail
case_of mapping/a.cpp beside.h pass
case_of mapping/a.cpp missing.h fail
case_of mapping/a.cpp tests/mapping/probe.h fail
case_of mapping/a.cpp tools/simulate/simulate.h fail
case_of mapping/a.cpp other/thing.h fail
# Tests.
case_of tests/mapping/a.cpp mapping/mcim.h pass
case_of tests/mapping/a.cpp tests/selection/sim_population.h pass
case_of tests/mapping/a.cpp tests/support/scratch.h pass
case_of tests/mapping/a.cpp tools/simulate/simulate.h pass
case_of tests/mapping/a.cpp driver/settings.h fail
case_of tests/mapping/a.cpp tests/driver/driver_test_support.h fail
case_of tests/mapping/a.cpp tools/plot/svg.h fail
case_of tests/mapping/a.cpp fuzz/fuzz_entry.h fail
case_of tests/input/a.cpp input_fixture.h fail
case_of tests/input/a.cpp beside.h pass
case_of tests/models/a.cpp tools/simulate/simulate.h fail
case_of tests/models/a.cpp tests/input/input_fixture.h fail
case_of tests/driver/a.cpp fuzz/fuzz_entry.h pass
case_of tests/driver/a.cpp hv_version.h pass
case_of tests/support/a.h numeric/types.h pass
case_of tests/support/a.h input/data.h fail

if [ $failures -gt 0 ]; then
    echo "$failures of $cases cases failed"
    exit 1
fi
echo "all $cases cases passed"
