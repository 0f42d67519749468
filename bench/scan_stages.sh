#!/usr/bin/env bash
# Times of the four scans (interval selection, 1D genome scan, interaction
# analysis, partial 2D scan) of one or more builds of the program, side by
# side, so that a change to the scan loops can be measured against the tree
# it started from.
#
#   bench/scan_stages.sh PROGRAM [PROGRAM...]
#
# Each PROGRAM is a harrowvine-seed binary. The data sets are those of
# bench/run.sh (10 chromosomes of 21 markers 5 cM apart, 300 observations:
# one environment, two environments, epistasis), written with the
# harrowvine-simulate of HV_BENCH_BUILD (default build); each is analysed
# with the default settings (1000 permutations, epistasis and the 2D scan
# on; 1000 Gibbs samples, the effects are not measured here) and again
# without permutations (the false-discovery-rate route), on 1 thread and on
# HV_SCAN_THREADS threads (default 4). Every figure is the fastest of
# HV_BENCH_REPEAT runs (default 5; the programs take turns), in seconds,
# from the program's own step times (HV_TIMING=1). The result files of all
# programs and thread counts are compared; a difference is reported with
# "!!". Nothing here is a test: the figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: bench/scan_stages.sh PROGRAM [PROGRAM...]" >&2; exit 2; }
build=${HV_BENCH_BUILD:-build}
threads=${HV_SCAN_THREADS:-4}
repeat=${HV_BENCH_REPEAT:-5}
sim=$(pwd)/$build/harrowvine-simulate
[ -x "$sim" ] || { echo "no simulator at $sim (build the tree first)" >&2; exit 2; }
programs=()
for p in "$@"; do programs+=("$(cd "$(dirname "$p")" && pwd)/$(basename "$p")"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

common=(--chromosomes 10 --markers 21 --spacing 5 --lines 150 --seeds 1)
mkdir -p "$work/single" "$work/two-environments" "$work/epistasis"
"$sim" --map "$work/single/map.txt" --data "$work/single/data.txt" "${common[@]}" --crosses 300 \
  --qtl 1:30:1.0:0.6:0:0 --qtl 4:60:0:0.8:0.5:0 --qtl 8:15:0.6:0:0:0.4 \
  --heritability 0.5 --seed 11 >/dev/null
"$sim" --map "$work/two-environments/map.txt" --data "$work/two-environments/data.txt" "${common[@]}" \
  --crosses 150 --environments 2 --env-effects 0.5,-0.5 \
  --qtl 1:30:1.0:0.6:0:0:0.4:0:0:0 --qtl 4:60:0:0.8:0.5:0 --qtl 8:15:0.6:0:0:0.4 \
  --heritability 0.5 --seed 13 >/dev/null
"$sim" --map "$work/epistasis/map.txt" --data "$work/epistasis/data.txt" "${common[@]}" --crosses 300 \
  --qtl 1:30:1.0:0.6:0:0 --qtl 4:60:0:0.8:0.5:0 \
  --epi 2:40:6:70:0.8:0.6:0:0 --epi 1:30:4:60:0:0:0.7:0 \
  --heritability 0.6 --seed 12 >/dev/null

# run PROGRAM SET PERMUTATIONS THREADS DIR: one analysis in the fresh folder DIR.
run() {
  local program=$1 set=$2 perm=$3 n=$4 dir=$5
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$work/$set/map.txt" "$work/$set/data.txt" "$dir/"
  # The program writes its default settings file; then the two changes.
  (cd "$dir" && printf 'x\n' | "$program" >/dev/null 2>&1 || true)
  sed -i -e "s/^_permutation_times .*/_Permutation_times $perm/I" \
    -e 's/^_Gibbs_sample_size .*/_Gibbs_sample_size 1000/' "$dir/harrowvine.conf"
  printf 'map.txt\ndata.txt\nresult.txt\n\n' >"$dir/stdin.txt"
  (cd "$dir" && OMP_NUM_THREADS=$n HV_TIMING=1 "$program" <stdin.txt >stdout.txt 2>run.err)
}

# stage FILE NAME: seconds of step NAME (- when absent).
stage() {
  local v
  v=$(sed -n "s/^timing: $2: \([0-9.]*\) s$/\1/p" "$1")
  echo "${v:--}"
}

names=("Marker interval selection" "1D genome scan" "Marker interval interaction analysis" "Partial 2D genome scan")
printf '%-17s %5s %7s %-8s %10s %8s %12s %8s\n' "data set" perm threads program selection "1D scan" interaction "2D scan"
for set in single two-environments epistasis; do
  for perm in 1000 0; do
    for n in 1 "$threads"; do
      # best[p*4 + s]: the fastest time of program p in step s. The programs
      # take turns run by run, so a change in the machine's load meets all.
      best=()
      for ((r = 0; r < repeat; r++)); do
        for ((p = 0; p < ${#programs[@]}; p++)); do
          dir=$work/run-$p-$n
          run "${programs[$p]}" "$set" "$perm" "$n" "$dir"
          for ((s = 0; s < 4; s++)); do
            i=$((p * 4 + s))
            v=$(stage "$dir/run.err" "${names[$s]}")
            if [ -z "${best[$i]:-}" ] || { [ "$v" != - ] && awk -v a="$v" -v b="${best[$i]}" 'BEGIN { exit !(a < b) }'; }; then
              best[$i]=$v
            fi
          done
          if [ -f "$work/ref-$set-$perm/result.txt" ]; then
            cmp -s "$work/ref-$set-$perm/result.txt" "$dir/result.txt" ||
              echo "!! $set, $perm permutations: program $((p + 1)) on $n threads writes another result file"
          else
            mkdir -p "$work/ref-$set-$perm"
            cp "$dir/result.txt" "$work/ref-$set-$perm/"
          fi
        done
      done
      for ((p = 0; p < ${#programs[@]}; p++)); do
        printf '%-17s %5s %7s %-8s %10s %8s %12s %8s\n' "$set" "$perm" "$n" "$((p + 1))" \
          "${best[$((p * 4))]}" "${best[$((p * 4 + 1))]}" "${best[$((p * 4 + 2))]}" "${best[$((p * 4 + 3))]}"
      done
    done
  done
done
