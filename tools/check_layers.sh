#!/usr/bin/env bash
# Checks that every layer folder and its tests include only their own layer
# and the layers below it.
#
#   bash tools/check_layers.sh [ROOT]     ROOT: the source tree (default: the
#                                         tree this script belongs to)
#
# The layers, each with the layers it may use:
#   numeric                               (the bottom)
#   input      numeric
#   models     numeric
#   selection  input models numeric
#   mapping    selection and what it uses
#   driver     mapping and what it uses
# In LAYER/ (*.cpp, *.h) an #include "FOLDER/..." must name an allowed layer;
# the generated "hv_version.h" belongs to the driver. In tests/LAYER/ the same
# holds, and besides: "tests/L/..." for an allowed layer L, "tests/support/..."
# (helpers of every test folder, on numeric alone), "tools/simulate/..." (the
# simulator, on input) from the tests of input and the layers above it,
# "fuzz/..." from the driver tests. A name without a folder must be a file
# beside the including one. Every other include in quotes is an error.
# Prints one line per wrong include (FILE:LINE: ...) and exits 1 when there is
# one, 0 otherwise.
set -uo pipefail

root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root" || exit 2

declare -A uses=(
    [numeric]="numeric"
    [input]="input numeric"
    [models]="models numeric"
    [selection]="selection input models numeric"
    [mapping]="mapping selection input models numeric"
    [driver]="driver mapping selection input models numeric"
    [support]="numeric"
)

faults=0
fault() {
    echo "$1:$2: $3 may not include \"$4\""
    faults=$((faults + 1))
}

allowed() {  # allowed LAYER NAME
    local layer=$1 name=$2
    case " ${uses[$layer]} " in *" $name "*) return 0 ;; esac
    return 1
}

# check FILE LAYER IS_TEST
check() {
    local file=$1 layer=$2 is_test=$3 entry n line name head rest what
    what=$layer
    [ "$is_test" = 1 ] && what="tests/$layer"
    while IFS= read -r entry; do
        n=${entry%%:*}
        line=${entry#*:}
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]] || continue
        name=${BASH_REMATCH[1]}
        if [[ $name != */* ]]; then
            if [ "$name" = hv_version.h ]; then
                [ "$layer" = driver ] || fault "$file" "$n" "$what" "$name"
            elif [ ! -f "$(dirname "$file")/$name" ]; then
                fault "$file" "$n" "$what" "$name"
            fi
            continue
        fi
        head=${name%%/*}
        rest=${name#*/}
        case $head in
            tests)
                local sub=${rest%%/*}
                if [ "$is_test" != 1 ]; then
                    fault "$file" "$n" "$what" "$name"
                elif [ "$sub" = support ] || { [ -n "${uses[$sub]+x}" ] && allowed "$layer" "$sub"; }; then
                    :
                else
                    fault "$file" "$n" "$what" "$name"
                fi
                ;;
            tools)
                if [ "$is_test" = 1 ] && [[ $rest == simulate/* ]] && allowed "$layer" input; then
                    :
                else
                    fault "$file" "$n" "$what" "$name"
                fi
                ;;
            fuzz)
                [ "$is_test" = 1 ] && [ "$layer" = driver ] || fault "$file" "$n" "$what" "$name"
                ;;
            *)
                if [ -z "${uses[$head]+x}" ] || [ "$head" = support ] || ! allowed "$layer" "$head"; then
                    fault "$file" "$n" "$what" "$name"
                fi
                ;;
        esac
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
}

for layer in numeric input models selection mapping driver; do
    for file in "$layer"/*.cpp "$layer"/*.h; do
        [ -f "$file" ] && check "$file" "$layer" 0
    done
    for file in tests/"$layer"/*.cpp tests/"$layer"/*.h; do
        [ -f "$file" ] && check "$file" "$layer" 1
    done
done
for file in tests/support/*.cpp tests/support/*.h; do
    [ -f "$file" ] && check "$file" support 1
done

if [ "$faults" -gt 0 ]; then
    echo "$faults include(s) against the layers (see tools/check_layers.sh)"
    exit 1
fi
exit 0
