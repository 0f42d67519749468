#!/usr/bin/env bash
# The default analysis (epistasis and the 2D scan on, 1000 permutations) on
# dense maps: simulated maps of 200, 1000, 4000 and 10,000 markers (10
# chromosomes of 100 cM, 300 observations), on one thread and on all of them
# (one thread only up to HV_DENSE_ONE_THREAD_MAX markers, default 1000: the
# 10,000-marker map would take about an hour there). Prints the
# stage times, the peak memory, and the rate of the marker interval
# interaction analysis (the pair tests) in GFLOP/s; then the core's
# double-precision peak, measured by bench/peak_bench.cpp, and the share of
# it the pair tests' product kernel reaches. The "% peak" of a run is its
# pair GF/s over the threads' peak (the widest fused multiply-add the core
# has, 512 bits where it has AVX-512): the pair-by-pair operations, of which
# the shared products do about 0.6, so the kernels' own share is about 0.6 of
# that figure.
#
#   bench/dense_maps.sh
#
# A second table gives the peak memory (the process's high-water mark) at
# the end of every stage, read from /proc every twentieth of a second while
# the run goes on (so a stage's figure may hold up to that much of the next
# one's; a stage that ends within the last poll shows the run's peak), and
# the time of writing the result files from the run record.
#
# HV_BENCH_BUILD names the Release build folder (default build-bench; built
# here when needed); HV_DENSE_SIZES the marker counts (default
# "200 1000 4000 10000"); HV_DENSE_THREADS the thread counts (default
# "1 all"). The 10,000-marker map writes a result file of about a gigabyte
# (the pair-F matrix, 10^8 cells) into the build folder.
# Nothing here is a test: the figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${HV_BENCH_BUILD:-build-bench}
sizes=${HV_DENSE_SIZES:-200 1000 4000 10000}
one_thread_max=${HV_DENSE_ONE_THREAD_MAX:-1000}
all=$(nproc 2>/dev/null || echo 2)
threads_list=${HV_DENSE_THREADS:-1 all}
permutations=1000
observations=300

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$all" --target harrowvine-seed harrowvine-simulate bench_peak_bench >/dev/null
seed_bin=$root/$build/harrowvine-seed
sim=$root/$build/harrowvine-simulate
data=$root/$build/dense-maps
mkdir -p "$data"

# stage DIR NAME: the seconds of step NAME in DIR/run.err (- when absent).
stage() {
  local v
  v=$(sed -n "s/^timing: $2: \([0-9.]*\) s$/\1/p" "$1/run.err")
  echo "${v:--}"
}

# watch_peaks PID DIR: while PID runs, the high-water mark (kB) each time a
# stage line appears in DIR/run.err, one "name<TAB>kB" line per stage into
# DIR/run.peaks.
watch_peaks() {
  local pid=$1 dir=$2 seen=0 hwm lines name
  : >"$dir/run.peaks"
  while kill -0 "$pid" 2>/dev/null; do
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    lines=$(grep -c '^timing: ' "$dir/run.err" 2>/dev/null || true)
    while [ -n "$hwm" ] && [ "${lines:-0}" -gt "$seen" ]; do
      seen=$((seen + 1))
      name=$(grep '^timing: ' "$dir/run.err" | sed -n "${seen}s/^timing: \(.*\): [0-9.]* s$/\1/p")
      printf '%s\t%s\n' "$name" "$hwm" >>"$dir/run.peaks"
    done
    sleep 0.05
  done
}

# stage_peak DIR NAME: the peak MiB at the end of step NAME (- when unseen).
stage_peak() {
  awk -F '\t' -v n="$2" '$1 == n { printf "%.1f", $2 / 1024; found = 1 } END { if (!found) print "-" }' "$1/run.peaks"
}

# The one-core peak: the widest fused multiply-add (GFLOP/s).
"$root/$build/bench_peak_bench" --benchmark_filter='BM_Peak|BM_BlockDots' 2>/dev/null >"$data/peak.txt"
core_peak=$(awk '
  /^BM_PeakFma/ && match($0, /flops=[0-9.]+[kMGT]?\/s/) { m = substr($0, RSTART + 6, RLENGTH - 8); u = substr(m, length(m));
    v = substr(m, 1, length(m) - 1) + 0; if (u == "M") v /= 1000; if (u == "T") v *= 1000; if (v > best) best = v }
  END { printf "%.1f", best }' "$data/peak.txt")

echo "== dense maps: default analysis with epistasis, $observations observations, $permutations permutations =="
echo "pair GFLOP/s: 2 x pairs x observations x 8 x ($permutations + 1 + 8) floating-point operations of the"
echo "pair-by-pair tests (the 8 interaction columns against every response and each other) per second"
echo "of the interaction analysis; the shared marker-pair products do about 0.6 of them."
stage_rows=()
printf '%-8s %8s %7s %9s %10s %10s %8s %12s %9s %8s %10s %7s\n' markers intervals threads wall "peak MiB" selection "1D scan" interaction "2D scan" effects "pair GF/s" "% peak"
for markers in $sizes; do
  per=$((markers / 10))
  set_dir=$data/m$markers
  mkdir -p "$set_dir"
  "$sim" --map "$set_dir/map.txt" --data "$set_dir/data.txt" \
    --chromosomes 10 --markers "$per" --length 100 --lines 150 --crosses "$observations" --seeds 1 \
    --qtl 1:30:1.0:0.6:0:0 --qtl 4:60:0:0.8:0.5:0 \
    --epi 2:40:6:70:0.8:0.6:0:0 --epi 1:30:4:60:0:0:0.7:0 \
    --heritability 0.6 --seed 12 >/dev/null
  intervals=$((markers - 10))
  ran=()
  for threads in $threads_list; do
    [ "$threads" = all ] && threads=$all
    [ "$threads" = 1 ] && [ "$markers" -gt "$one_thread_max" ] && [ "$all" != 1 ] && continue
    ran+=("$threads")
    dir=$set_dir/run-$threads
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$set_dir/map.txt" "$set_dir/data.txt" "$dir/"
    printf 'map.txt\ndata.txt\nresult.txt\n\n' >"$dir/stdin.txt"
    (cd "$dir" && OMP_NUM_THREADS=$threads HV_TIMING=1 exec /usr/bin/time -f '%e %M' -o run.time \
      "$seed_bin" <stdin.txt >stdout.txt 2>run.err) &
    timer=$!
    seed_pid=
    while [ -z "$seed_pid" ] && kill -0 "$timer" 2>/dev/null; do
      seed_pid=$(pgrep -P "$timer" || true)
      [ -n "$seed_pid" ] || sleep 0.05
    done
    [ -n "$seed_pid" ] && watch_peaks "$seed_pid" "$dir"
    wait "$timer"
    read -r wall peak <"$dir/run.time"
    # Stages that ended within the last poll take the run's peak.
    grep '^timing: ' "$dir/run.err" | sed 's/^timing: \(.*\): [0-9.]* s$/\1/' | tail -n +$(($(wc -l <"$dir/run.peaks" 2>/dev/null || echo 0) + 1)) |
      while read -r name; do printf '%s\t%s\n' "$name" "$peak"; done >>"$dir/run.peaks"
    writing=$(awk -F '\t' '$1 == "stage" && $3 == "writing the result files" { print $2 }' "$dir/result.txt.run.txt" 2>/dev/null)
    stage_rows+=("$(printf '%-8s %7s %10s %10s %12s %9s %9s %10s' "$markers" "$threads" \
      "$(stage_peak "$dir" "Marker interval selection")" "$(stage_peak "$dir" "1D genome scan")" \
      "$(stage_peak "$dir" "Marker interval interaction analysis")" "$(stage_peak "$dir" "Partial 2D genome scan")" \
      "${writing:--}" "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')")")
    effects=$(stage "$dir" "Gibbs sampling")
    [ "$effects" = - ] && effects=$(stage "$dir" "Jackknife")
    interaction=$(stage "$dir" "Marker interval interaction analysis")
    rate=$(awk -v N="$intervals" -v n="$observations" -v P="$permutations" -v s="$interaction" \
      'BEGIN { if (s == "-" || s <= 0) { print "-"; exit } printf "%.1f", 2 * N * (N - 1) / 2 * n * 8 * (P + 9) / s / 1e9 }')
    share=$(awk -v r="$rate" -v p="$core_peak" -v t="$threads" 'BEGIN { if (r == "-" || p <= 0) print "-"; else printf "%.0f%%", 100 * r / (p * t) }')
    printf '%-8s %8s %7s %9s %10s %10s %8s %12s %9s %8s %10s %7s\n' "$markers" "$intervals" "$threads" "$wall" \
      "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')" \
      "$(stage "$dir" "Marker interval selection")" "$(stage "$dir" "1D genome scan")" "$interaction" \
      "$(stage "$dir" "Partial 2D genome scan")" "$effects" "$rate" "$share"
  done
  # The thread count must not change a byte of the results.
  first=
  for threads in "${ran[@]}"; do
    if [ -z "$first" ]; then first=$threads; continue; fi
    for f in result.txt result.txt.h2.txt stdout.txt; do
      cmp -s "$set_dir/run-$first/$f" "$set_dir/run-$threads/$f" ||
        echo "!! $markers markers: $f differs between $first and $threads threads"
    done
  done
done

echo
echo "== peak MiB at the end of each stage; the seconds of writing the result files; the run's peak MiB =="
printf '%-8s %7s %10s %10s %12s %9s %9s %10s\n' markers threads selection "1D scan" interaction "2D scan" writing "peak MiB"
for row in "${stage_rows[@]}"; do echo "$row"; done

echo
echo "== the core's double-precision peak and the pair kernel (one thread) =="
grep '^BM_' "$data/peak.txt"
awk -v peak="$core_peak" '
  function rate(line,   m) { if (match(line, /flops=[0-9.]+[kMGT]?\/s/)) { m = substr(line, RSTART + 6, RLENGTH - 8);
      if (m ~ /G$/) return substr(m, 1, length(m) - 1) + 0; if (m ~ /M$/) return (substr(m, 1, length(m) - 1) + 0) / 1000;
      if (m ~ /T$/) return (substr(m, 1, length(m) - 1) + 0) * 1000; return m / 1e9 } return 0 }
  /^BM_PeakMulAdd/ { muladd = rate($0) }
  /^BM_BlockDots\/2048/ { kernel = rate($0) }
  END {
    if (peak > 0) printf "peak %.1f GFLOP/s (the widest fused multiply-add); separate 256-bit multiply and add %.1f GFLOP/s (%.0f%%)\n", peak, muladd, 100 * muladd / peak
    if (peak > 0 && kernel > 0) printf "pair product kernel %.1f GFLOP/s: %.0f%% of the peak\n", kernel, 100 * kernel / peak
  }' "$data/peak.txt"
