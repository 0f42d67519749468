#!/usr/bin/env bash
# Speed of a whole default analysis, stage by stage, on one thread, two and
# all of them; the kernels' floating-point rates; and, when R with the qtl
# package is there, the time of an R/qtl Haley-Knott scan with 1000
# permutations on an F2 cross of the same size, against our 1D scan.
#
#   bench/run.sh [--install-r]
#
# --install-r installs Debian's r-cran-qtl first (as root, with apt-get).
# Ends with bench/dense_maps.sh (the default analysis on maps of 200, 1000
# and 4000 markers, and the core's peak against the pair kernel),
# bench/scaling.sh and bench/power.sh (power and calibration on simulated
# designs, about half an hour on 6 cores; HV_POWER_QUICK=1 runs its --quick
# form of 2 replicates).
# Builds a Release tree in build-bench/ (HV_BENCH_BUILD overrides the
# folder), writes the data sets with the simulator into build-bench/bench-data/
# and runs each analysis in a fresh folder there with the default settings
# file (the program writes it: epistasis and the 2D scan on, 1000
# permutations, 20000 Gibbs samples). Stage times come from the program
# itself (HV_TIMING=1, on standard error); wall time and peak memory from
# /usr/bin/time. Each analysis runs HV_BENCH_REPEAT times (default 3) and the
# fastest run is shown, which keeps a busy machine's noise out of the figures.
# Nothing here is a test: the figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${HV_BENCH_BUILD:-build-bench}
install_r=0
for arg in "$@"; do
  case "$arg" in
    --install-r) install_r=1 ;;
    *) echo "usage: bench/run.sh [--install-r]" >&2; exit 2 ;;
  esac
done
all=$(nproc 2>/dev/null || echo 2)
repeat=${HV_BENCH_REPEAT:-3}

as_root_install() {  # package...
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null 2>&1 || return 1
  else
    return 1
  fi
}

if [ ! -x /usr/bin/time ]; then
  as_root_install time || true
fi
if [ "$install_r" = 1 ] && ! Rscript -e 'suppressPackageStartupMessages(library(qtl))' >/dev/null 2>&1; then
  as_root_install r-cran-qtl || echo "r-cran-qtl could not be installed; the R/qtl comparison is left out." >&2
fi

echo "== build ($build, Release) =="
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$all" --target harrowvine-seed harrowvine-simulate bench_models_bench >/dev/null
seed_bin=$root/$build/harrowvine-seed
sim=$root/$build/harrowvine-simulate
data=$root/$build/bench-data
rm -rf "$data"
mkdir -p "$data"

# The benchmark data sets: 10 chromosomes of 21 markers 5 cM apart (200
# marker intervals, 1000 scan positions at 1 cM), 300 observations each.
echo "== data sets ($data) =="
mkdir -p "$data/single" "$data/two-environments" "$data/epistasis"
"$sim" --map "$data/single/map.txt" --data "$data/single/data.txt" \
  --chromosomes 10 --markers 21 --spacing 5 --lines 150 --crosses 300 --seeds 1 \
  --qtl 1:30:1.0:0.6:0:0 --qtl 4:60:0:0.8:0.5:0 --qtl 8:15:0.6:0:0:0.4 \
  --heritability 0.5 --seed 11 >/dev/null
"$sim" --map "$data/two-environments/map.txt" --data "$data/two-environments/data.txt" \
  --chromosomes 10 --markers 21 --spacing 5 --lines 150 --crosses 150 --seeds 1 \
  --environments 2 --env-effects 0.5,-0.5 \
  --qtl 1:30:1.0:0.6:0:0:0.4:0:0:0 --qtl 4:60:0:0.8:0.5:0 --qtl 8:15:0.6:0:0:0.4 \
  --heritability 0.5 --seed 13 >/dev/null
"$sim" --map "$data/epistasis/map.txt" --data "$data/epistasis/data.txt" \
  --chromosomes 10 --markers 21 --spacing 5 --lines 150 --crosses 300 --seeds 1 \
  --qtl 1:30:1.0:0.6:0:0 --qtl 4:60:0:0.8:0.5:0 \
  --epi 2:40:6:70:0.8:0.6:0:0 --epi 1:30:4:60:0:0:0.7:0 \
  --heritability 0.6 --seed 12 >/dev/null
echo "single: one environment, 3 QTLs; two-environments: 150 crosses in 2 environments;"
echo "epistasis: 2 QTLs and 2 epistatic pairs."

# run_once SET THREADS DIR: runs the default analysis of data set SET in the
# fresh folder DIR with OMP_NUM_THREADS=THREADS; leaves run.err (stage times),
# run.time (wall seconds, peak KiB) and the result files there.
run_once() {
  local set=$1 threads=$2 dir=$3
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$data/$set/map.txt" "$data/$set/data.txt" "$dir/"
  printf 'map.txt\ndata.txt\nresult.txt\n\n' >"$dir/stdin.txt"
  if [ -x /usr/bin/time ]; then
    (cd "$dir" && OMP_NUM_THREADS=$threads HV_TIMING=1 /usr/bin/time -f '%e %M' -o run.time \
      "$seed_bin" <stdin.txt >stdout.txt 2>run.err)
  else
    local start end
    start=$(date +%s.%N)
    (cd "$dir" && OMP_NUM_THREADS=$threads HV_TIMING=1 "$seed_bin" <stdin.txt >stdout.txt 2>run.err)
    end=$(date +%s.%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') 0" >"$dir/run.time"
  fi
}

# run_analysis SET THREADS: the fastest of $repeat runs, kept in
# $data/SET/run-THREADS.
run_analysis() {
  local set=$1 threads=$2
  local best=$data/$set/run-$threads try=$data/$set/try-$threads k
  run_once "$set" "$threads" "$best"
  for ((k = 1; k < repeat; k++)); do
    run_once "$set" "$threads" "$try"
    if awk -v a="$(cut -d' ' -f1 "$try/run.time")" -v b="$(cut -d' ' -f1 "$best/run.time")" 'BEGIN { exit !(a < b) }'; then
      rm -rf "$best"
      mv "$try" "$best"
    fi
  done
  rm -rf "$try"
}

# stage DIR NAME: the seconds of step NAME in DIR/run.err (- when absent).
stage() {
  local v
  v=$(sed -n "s/^timing: $2: \([0-9.]*\) s$/\1/p" "$1/run.err")
  echo "${v:--}"
}

echo
echo "== whole default analysis (seconds, fastest of $repeat runs; peak memory in MiB) =="
printf '%-17s %7s %8s %8s %10s %8s %12s %8s %8s\n' \
  "data set" threads wall "peak" selection "1D scan" interaction "2D scan" effects
for set in single two-environments epistasis; do
  for threads in 1 2 "$all"; do
    run_analysis "$set" "$threads"
    dir=$data/$set/run-$threads
    read -r wall peak <"$dir/run.time"
    effects=$(stage "$dir" "Gibbs sampling")
    [ "$effects" = - ] && effects=$(stage "$dir" "Jackknife")
    printf '%-17s %7s %8s %8s %10s %8s %12s %8s %8s\n' "$set" "$threads" "$wall" \
      "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')" \
      "$(stage "$dir" "Marker interval selection")" "$(stage "$dir" "1D genome scan")" \
      "$(stage "$dir" "Marker interval interaction analysis")" "$(stage "$dir" "Partial 2D genome scan")" \
      "$effects"
  done
  # The thread count must not change a byte of the results.
  for threads in 2 "$all"; do
    for f in result.txt result.txt.h2.txt stdout.txt; do
      cmp -s "$data/$set/run-1/$f" "$data/$set/run-$threads/$f" ||
        echo "!! $set: $f differs between 1 and $threads threads"
    done
  done
done
w1=$(cut -d' ' -f1 "$data/single/run-1/run.time")
w2=$(cut -d' ' -f1 "$data/single/run-2/run.time")
wa=$(cut -d' ' -f1 "$data/single/run-$all/run.time")
echo "single-locus data set: 2 threads $(awk -v a="$w1" -v b="$w2" 'BEGIN { printf "%.2f", a / b }')x," \
  "$all threads $(awk -v a="$w1" -v b="$wa" 'BEGIN { printf "%.2f", a / b }')x faster than 1 thread"

echo
echo "== kernels (one thread; flops = floating-point operations per second) =="
echo "FValues/C: F of a C-column factor for a residual and its 1000 shuffles (300 observations);"
echo "PermuFitBase: residual and 1000 shuffled copies; FTest/B: one F test on a B-column base."
"$root/$build/bench_models_bench" --benchmark_filter='BM_FValues/|BM_PermuFitBase|BM_FTest' 2>/dev/null |
  grep '^BM_' | sed 's/allocs\/call=[0-9.]* *//'

echo
echo "== R/qtl reference (one thread) =="
if Rscript -e 'suppressPackageStartupMessages(library(qtl))' >/dev/null 2>&1; then
  cat >"$data/rqtl_hk.R" <<'EOF'
# An F2 cross of the benchmark's size: 10 autosomes of 100 cM with 21 equally
# spaced markers, 300 individuals; genotype probabilities at a 1 cM step;
# then the Haley-Knott scan and 1000 permuted scans, timed.
suppressPackageStartupMessages(library(qtl))
set.seed(20240517)
map <- sim.map(len = rep(100, 10), n.mar = 21, include.x = FALSE, eq.spacing = TRUE)
cross <- sim.cross(map, model = rbind(c(1, 30, 1, 0.5), c(4, 60, 0.8, 0), c(8, 15, 0.6, 0.4)),
                   n.ind = 300, type = "f2")
cross <- calc.genoprob(cross, step = 1)
t.obs <- system.time(out <- scanone(cross, method = "hk"))["elapsed"]
t.perm <- system.time(perm <- scanone(cross, method = "hk", n.perm = 1000, verbose = FALSE))["elapsed"]
cat(sprintf("positions %d\nscan %.3f\npermutations %.3f\n", nrow(out), t.obs, t.perm))
EOF
  OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 Rscript "$data/rqtl_hk.R" >"$data/rqtl.out" 2>&1
  positions=$(sed -n 's/^positions //p' "$data/rqtl.out")
  r_scan=$(sed -n 's/^scan //p' "$data/rqtl.out")
  r_perm=$(sed -n 's/^permutations //p' "$data/rqtl.out")
  ours=$(stage "$data/single/run-1" "1D genome scan")
  echo "R/qtl scanone(method = \"hk\"): $positions positions; scan ${r_scan} s, n.perm = 1000 ${r_perm} s"
  echo "our 1D scan with 1000 permutations (4 effects per position, 1000 positions): ${ours} s"
  awk -v a="$r_scan" -v b="$r_perm" -v c="$ours" \
    'BEGIN { printf "ratio R/qtl time / our time: %.1f\n", (a + b) / c }'
else
  echo "R with the qtl package is not installed (Debian: r-cran-qtl, or bench/run.sh --install-r); skipped."
fi

echo; HV_BENCH_BUILD="$build" bash "$root/bench/dense_maps.sh"
echo; HV_BENCH_BUILD="$build" bash "$root/bench/scaling.sh"
if [ "${HV_POWER_QUICK:-0}" = 1 ]; then
  echo; HV_BENCH_BUILD="$build" bash "$root/bench/power.sh" --quick
else
  echo; HV_BENCH_BUILD="$build" bash "$root/bench/power.sh"
fi
