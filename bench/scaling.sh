#!/usr/bin/env bash
# Growth of a whole analysis with the number of observations: simulated data
# sets of 1,000, 3,000, 10,000, 30,000 and 100,000 observations in two designs, each
# analysed with the default settings and `_map_epistasis 0` (1000
# permutations, 20000 Gibbs samples) on two threads; then the same with the
# jackknife (`_Gibbs_sample_size 0`).
#
#   bench/scaling.sh [SIZE...]
#
# Then the mixed model alone on models of 3,000 to 30,000 observations
# (bench/mixed_model_bench.cpp), with the fitted growth of each series.
#
# Designs: "single-seed" (one seed per cross, so the genotype factor of the
# heritability model has one level per observation; 400 parent lines instead
# of 300 above 89,700 observations) and "multi-seed"
# (crosses of 2 seeds in 2 replications, 4 observations per cross). Every
# stage time comes from the program (HV_TIMING=1), the peak memory from
# /usr/bin/time -v. The growth exponent of a stage between two sizes n1 < n2
# is log(t2 / t1) / log(n2 / n1). The rate of the 1D scan, "scan GF/s", is
# that of its products of the 4 QTL columns with the 1001 responses (2 x
# positions x observations x 4 x 1001 floating-point operations over the
# scan's time; the positions are those of the result file's profile), and
# "% peak" its share of the threads' double-precision peak (the widest
# fused multiply-add of bench/peak_bench.cpp, when Google Benchmark is
# there). HV_BENCH_BUILD names the Release tree
# (default build-bench), HV_SCALING_THREADS the thread count (default 2),
# HV_SCALING_JACKKNIFE the largest size analysed with the jackknife (default
# 10000; its deletion samples make it grow with n^2). Nothing here is a
# test: the figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${HV_BENCH_BUILD:-build-bench}
threads=${HV_SCALING_THREADS:-2}
jack_max=${HV_SCALING_JACKKNIFE:-10000}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 3000 10000 30000 100000)

echo "== build ($build, Release) =="
# The model benchmark needs Google Benchmark (Debian: libbenchmark-dev).
bench_opt=()
for dir in /usr/lib/*/cmake/benchmark /usr/lib/cmake/benchmark; do
  if [ -d "$dir" ]; then bench_opt=(-DHV_BUILD_BENCH=ON); fi
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${bench_opt[@]}" >/dev/null
cmake --build "$build" -j4 --target harrowvine-seed harrowvine-simulate >/dev/null
seed_bin=$root/$build/harrowvine-seed
sim=$root/$build/harrowvine-simulate
data=$root/$build/scaling-data
mkdir -p "$data"

# The one-core peak in GFLOP/s (empty without the benchmark library).
core_peak=
if [ ${#bench_opt[@]} -gt 0 ] && cmake --build "$build" -j4 --target bench_peak_bench >/dev/null 2>&1; then
  core_peak=$("$root/$build/bench_peak_bench" --benchmark_filter='BM_PeakFma' 2>/dev/null | awk '
    /^BM_PeakFma/ && match($0, /flops=[0-9.]+[kMGT]?\/s/) { m = substr($0, RSTART + 6, RLENGTH - 8); u = substr(m, length(m));
      v = substr(m, 1, length(m) - 1) + 0; if (u == "M") v /= 1000; if (u == "T") v *= 1000; if (v > best) best = v }
    END { if (best > 0) printf "%.1f", best }')
fi

# simulate DESIGN N DIR: the data set of N observations in DIR.
simulate() {
  local design=$1 n=$2 dir=$3
  # 300 lines make at most 300 x 299 crosses; more observations of one seed
  # per cross take 400 lines.
  local lines=300
  [ "$design" = single-seed ] && [ "$n" -gt 89700 ] && lines=400
  local common=(--chromosomes 10 --markers 21 --spacing 5 --lines "$lines"
    --qtl 1:30:1.0:0.6:0:0 --qtl 4:60:0:0.8:0.5:0 --qtl 8:15:0.6:0:0:0.4
    --heritability 0.5 --seed 21)
  case "$design" in
    single-seed) "$sim" "${common[@]}" --crosses "$n" --seeds 1 \
      --map "$dir/map.txt" --data "$dir/data.txt" >/dev/null ;;
    multi-seed) "$sim" "${common[@]}" --crosses $((n / 4)) --seeds 2 \
      --replications 2 --rep-effects 0.3,-0.3 \
      --map "$dir/map.txt" --data "$dir/data.txt" >/dev/null ;;
  esac
}

# run DIR SAMPLES: one analysis in DIR with _Gibbs_sample_size SAMPLES;
# leaves run.err (stage times) and run.time (/usr/bin/time -v) there.
run() {
  local dir=$1 samples=$2
  sed -e "s/^_Gibbs_sample_size .*/_Gibbs_sample_size $samples/" \
    "$root/examples/single/harrowvine.conf" >"$dir/harrowvine.conf"
  printf 'map.txt\ndata.txt\nresult.txt\n\n' >"$dir/stdin.txt"
  (cd "$dir" && OMP_NUM_THREADS=$threads HV_TIMING=1 /usr/bin/time -v -o run.time \
    "$seed_bin" <stdin.txt >stdout.txt 2>run.err)
}

# stage DIR NAME: seconds of step NAME (- when absent).
stage() {
  local v
  v=$(sed -n "s/^timing: $2: \([0-9.]*\) s$/\1/p" "$1/run.err" | head -1)
  echo "${v:--}"
}
wall() { awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f", s }' "$1/run.time"; }
peak() { awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$1/run.time"; }
# positions DIR: the number of scan positions of the first trait's profile.
positions() { awk '/^_plot_QTL/ { on = 1 } on && /^_distance / { print NF - 2; exit }' "$1/result.txt"; }
# rate DIR N: the 1D scan's product rate in GFLOP/s, then its share of the threads' peak.
rate() {
  awk -v p="$(positions "$1")" -v n="$2" -v s="$(stage "$1" "1D genome scan")" -v peak="$core_peak" -v th="$threads" 'BEGIN {
    if (p == "" || s == "-" || s <= 0) { printf "%10s %7s", "-", "-"; exit }
    r = 2 * p * n * 4 * 1001 / s / 1e9
    if (peak > 0) printf "%10.1f %6.0f%%", r, 100 * r / (peak * th); else printf "%10.1f %7s", r, "-" }'
}
exponent() {  # t1 t2 n1 n2
  awk -v a="$1" -v b="$2" -v m="$3" -v n="$4" 'BEGIN {
    if (a == "-" || b == "-" || a <= 0 || b <= 0) print "-"; else printf "%.2f", log(b / a) / log(n / m) }'
}

stages=("Marker interval selection" "1D genome scan" "Gibbs sampling" "Jackknife")
short=(selection "1D scan" Gibbs jackknife)
for mode in gibbs jackknife; do
  samples=20000
  [ "$mode" = jackknife ] && samples=0
  for design in single-seed multi-seed; do
    echo
    echo "== $design, ${mode} ($threads threads; seconds, peak memory in MiB) =="
    printf '%-8s %8s %8s' observations wall peak
    for s in "${short[@]}"; do printf ' %10s' "$s"; done
    printf ' %10s %7s\n' "scan GF/s" "% peak"
    prev_n="" prev=()
    for n in "${sizes[@]}"; do
      if [ "$mode" = jackknife ] && [ "$n" -gt "$jack_max" ]; then continue; fi
      dir=$data/$design-$n-$mode
      rm -rf "$dir"
      mkdir -p "$dir"
      simulate "$design" "$n" "$dir"
      run "$dir" "$samples"
      now=("$(wall "$dir")")
      for s in "${stages[@]}"; do now+=("$(stage "$dir" "$s")"); done
      printf '%-8s %8s %8s' "$n" "${now[0]}" "$(peak "$dir")"
      for ((i = 1; i <= ${#stages[@]}; i++)); do printf ' %10s' "${now[$i]}"; done
      printf ' %s\n' "$(rate "$dir" "$n")"
      if [ -n "$prev_n" ]; then
        printf '%-8s %8s %8s' "  growth" "$(exponent "${prev[0]}" "${now[0]}" "$prev_n" "$n")" ""
        for ((i = 1; i <= ${#stages[@]}; i++)); do
          printf ' %10s' "$(exponent "${prev[$i]}" "${now[$i]}" "$prev_n" "$n")"
        done
        echo
      fi
      prev_n=$n
      prev=("${now[@]}")
    done
  done
done

[ -n "$core_peak" ] && echo && echo "one-core peak (widest fused multiply-add): $core_peak GFLOP/s"

echo
echo "== the mixed model alone ($threads threads; bench/mixed_model_bench.cpp) =="
if cmake --build "$build" -j4 --target bench_mixed_model_bench >/dev/null 2>&1; then
  OMP_NUM_THREADS=$threads "$root/$build/bench_mixed_model_bench" 2>/dev/null | grep '^BM_'
else
  echo "Google Benchmark is not installed (Debian: libbenchmark-dev); skipped."
fi
