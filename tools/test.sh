#!/usr/bin/env bash
# Builds everything and runs every test: the Release build with all suites, then a ThreadSanitizer
# build and an AddressSanitizer/UBSan build of the suites that check threads and untrusted input.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

jobs=${JOBS:-$(nproc)}
build=${BUILD_DIR:-build}

run_suite() {  # folder, ctest arguments...
    local dir=$1; shift
    xvfb-run -a -s "-screen 0 1600x1000x24" \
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
