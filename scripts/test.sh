#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests,
# then builds the fuzz targets with clang and runs each for a fixed number of runs.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=$(nproc)
BUILD=${BUILD:-build-asan}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_SANITIZE=ON -DZK_BENCH=OFF
cmake --build "$BUILD" -j "$JOBS"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS" --timeout 600)
if [ "${ZK_SKIP_FUZZ:-0}" != 1 ]; then
  bash scripts/fuzz.sh
fi
