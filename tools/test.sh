#!/usr/bin/env bash
# Builds everything and runs every test: the Release build with all suites, then a ThreadSanitizer
# build and an AddressSanitizer/UBSan build of the suites that check threads and untrusted input,
# then the libFuzzer targets (built with clang: the state, the audio path, the signal-processing
# core), each for FUZZ_SECONDS (default 90) at once.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

jobs=${JOBS:-$(nproc)}
build=${BUILD_DIR:-build}

# One X server for the suite's tests that only load the plug-ins, kept up as a desktop session's
# server is (-noreset): a resetting Xvfb, each time its last client leaves, closes connections that
# other test processes have only just opened. Tests with windows run on servers of their own.
run_suite() {  # folder, ctest arguments...
    local dir=$1; shift
    xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
        ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$jobs" "$@"
}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
run_suite "$build"

for sanitizer in thread address; do
    dir="$build-$sanitizer"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUNSPILLER_SANITIZER="$sanitizer"
    cmake --build "$dir" -j "$jobs" --target "check_$sanitizer"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
        run_suite "$dir" -L "$sanitizer"
done

# Fuzzing: the state, audio and core targets side by side, each from its seed corpus (copied, so the
# repository's corpus stays as committed). Any crash, sanitizer report, failed check or input that
# takes longer than 30 s fails the run; the input is kept as <build>-fuzz/<target>-crash-*.
fuzz_dir="$build-fuzz"
cmake -S . -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUNSPILLER_SANITIZER=fuzz \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DUNSPILLER_BUILD_TESTS=OFF -DUNSPILLER_BUILD_PLUGINS=OFF
cmake --build "$fuzz_dir" -j "$jobs" --target check_fuzz

fuzz_seconds=${FUZZ_SECONDS:-90}
fuzz_work=$(mktemp -d)
trap 'rm -rf "$fuzz_work"' EXIT
targets=(state audio core)
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$fuzz_work/$target"
    cp fuzz/corpus/"$target"/* "$fuzz_work/$target"/
    dict=()
    [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
    "$fuzz_dir/fuzz/unspiller_${target}_fuzzer" "${dict[@]}" -max_total_time="$fuzz_seconds" -timeout=30 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$fuzz_dir/$target-" "$fuzz_work/$target" \
        >"$fuzz_dir/$target-fuzz.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$fuzz_dir/$target-fuzz.log" \
            | sed "s/^/$target fuzzer: /" || true
    else
        status=1
        echo "$target fuzzer: finding (log: $fuzz_dir/$target-fuzz.log)"
        grep -E -A3 'fuzzer: |ERROR: |runtime error' "$fuzz_dir/$target-fuzz.log" | head -20 || true
    fi
done
exit "$status"
