#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time.
#
#   bash fuzz/run.sh [SECONDS [TARGET...]]   fuzz each target SECONDS (default 60)
#   bash fuzz/run.sh --available             exit 0 when clang can build fuzz targets
#
# The tree build-fuzz/ (FUZZ_BUILD_DIR) is configured with clang and every
# layer compiled with -fsanitize=fuzzer-no-link,address,undefined. Each target
# first runs its saved crash inputs (fuzz/regressions/TARGET/), then fuzzes,
# starting from the committed seeds (fuzz/corpus/TARGET/) and the inputs it
# found earlier (BUILD/fuzz-corpus/TARGET/, where new ones are added). A crash,
# a sanitizer report, a leak or a run longer than 10 s stops the target; the
# input is saved under BUILD/fuzz-artifacts/TARGET/ and the script exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(settings map data analysis)

fuzzer_links() {
    command -v clang++ >/dev/null 2>&1 || return 1
    local dir
    dir=$(mktemp -d /tmp/hv-fuzz-check-XXXXXX)
    printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
        'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' >"$dir/t.cpp"
    local ok=1
    clang++ -fsanitize=fuzzer,address,undefined "$dir/t.cpp" -o "$dir/t" >/dev/null 2>&1 && ok=0
    rm -rf "$dir"
    return $ok
}

if [ "${1:-}" = "--available" ]; then
    fuzzer_links
    exit
fi

seconds=${1:-${FUZZ_SECONDS:-60}}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

if ! fuzzer_links; then
    echo "fuzz/run.sh: clang++ -fsanitize=fuzzer does not link (Debian: apt-get install clang libclang-rt-14-dev)" >&2
    exit 2
fi

echo "=== $build: configure and build the fuzz targets ==="
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHV_BUILD_FUZZ=ON \
    -DHV_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS="$flags" >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=(--target "fuzz_$t"); done
cmake --build "$build" -j"$jobs" "${build_targets[@]}"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# One thread per analysis: runs stay short and their order of work fixed.
export OMP_NUM_THREADS=1

# Runs one fuzzer process with the given arguments, its output into `log`.
# Removes the scratch directories of the process (/tmp/hv-fuzz-PID-*) after it.
run_fuzzer() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    local pid=$!
    local rc=0
    wait "$pid" || rc=$?
    rm -rf /tmp/hv-fuzz-"$pid"-*
    return $rc
}

passed=0
failed=0
for t in "${targets[@]}"; do
    bin="$build/fuzz/fuzz_$t"
    corpus="$build/fuzz-corpus/$t"
    artifacts="$build/fuzz-artifacts/$t"
    logs="$build/fuzz-logs"
    mkdir -p "$corpus" "$artifacts" "$logs"
    dict=()
    [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")

    regressions=()
    if [ -d "fuzz/regressions/$t" ]; then
        while IFS= read -r -d '' f; do regressions+=("$f"); done \
            < <(find "fuzz/regressions/$t" -type f ! -name '.*' ! -name 'open-*' -print0 | sort -z)
    fi
    if [ ${#regressions[@]} -gt 0 ]; then
        if ! run_fuzzer "$logs/$t-regressions.log" "$bin" -timeout=10 "${regressions[@]}"; then
            echo "=== fuzz $t: a saved regression input fails again ==="
            tail -n 40 "$logs/$t-regressions.log"
            failed=$((failed + 1))
            continue
        fi
    fi

    echo "=== fuzz $t: ${seconds} s ==="
    if run_fuzzer "$logs/$t.log" "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -seed=1 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" "$corpus" "fuzz/corpus/$t"; then
        grep -E '^stat::number_of_executed_units|^Done [0-9]+ runs' "$logs/$t.log" | tail -n 2 || true
        passed=$((passed + 1))
    else
        echo "=== fuzz $t: FAILED, input saved in $artifacts/ (log $logs/$t.log) ==="
        grep -E 'ERROR|SUMMARY|runtime error|terminate|violation|Test unit written' "$logs/$t.log" | head -n 20 || true
        tail -n 60 "$logs/$t.log"
        failed=$((failed + 1))
    fi
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
