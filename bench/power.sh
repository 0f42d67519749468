#!/usr/bin/env bash
# Power and calibration of the QTL search: how often each simulated QTL is
# found, where the lost ones were lost, false QTLs per genome, zero effects
# and zero environment levels called significant, coverage of the 95 %
# intervals, against a least-squares yardstick that knows the true
# positions. Designs: one environment with six QTLs; two, three and four
# environments x one or two replications; the endosperm mode; null sets
# (bench/power.py lists them with their seeds). Every design is analysed
# with the default settings and with `_map_epistasis 0`, and again with
# `_calibrated_tests 1` when the program knows that key, each with the Gibbs
# sampler and with the jackknife (`_Gibbs_sample_size 0`).
#
#   bench/power.sh [--quick] [--reuse] [--designs NAME,...] [--replicates N]
#
# --quick: 2 replicates instead of 20 (a few minutes); --reuse keeps the
# analyses already in the output folder (to re-read them). HV_BENCH_BUILD
# names the Release tree (default build-bench), HV_POWER_JOBS the number of
# analyses run at once, each on one thread (default 6), HV_POWER_OUT the
# output folder (default BUILD/power). The tables go to standard output and
# OUT/tables.md, one line per analysis to OUT/runs.tsv. The rates depend
# only on the seeds; the wall times depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${HV_BENCH_BUILD:-build-bench}
jobs=${HV_POWER_JOBS:-6}
out=${HV_POWER_OUT:-$root/$build/power}
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) args+=(--replicates 2) ;;
    --reuse) args+=(--reuse) ;;
    --designs | --replicates) args+=("$1" "$2"); shift ;;
    *) echo "usage: bench/power.sh [--quick] [--reuse] [--designs NAME,...] [--replicates N]" >&2; exit 2 ;;
  esac
  shift
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs" --target harrowvine-seed harrowvine-simulate harrowvine-tables >/dev/null
echo "== power and calibration ($(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown commit)," \
  "$("$root/$build/harrowvine-seed" --version | head -1)) =="
python3 "$root/bench/power.py" --bin "$root/$build" --out "$out" --jobs "$jobs" "${args[@]}"
