#!/usr/bin/env bash
# Builds everything (the benchmarks too, which it does not run) under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the tests, then the 64-bit and the 32-bit Windows cross
# builds with their tests under Wine, then builds the fuzz targets with clang and runs each for
# a fixed number of runs.
# Exits non-zero when the build, a test or a fuzz target fails.
set -uo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
[ "$JOBS" -gt 8 ] && JOBS=8
BUILD=${BUILD:-build-asan}
FIXTURES=${ZK_FIXTURES:-$(pwd)/../shared/fixtures}
[ -d "$FIXTURES" ] || echo "test: no sample folder $FIXTURES (set ZK_FIXTURES); sample tests will skip"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_SANITIZE=ON -DZK_BENCH=ON \
  -DZK_FUZZ=OFF "-DZK_FIXTURES=$FIXTURES" || { echo "test: configure failed"; exit 1; }
cmake --build "$BUILD" -j "$JOBS" || { echo "test: build failed"; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
log="$BUILD/ctest.log"
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS" --timeout 600) 2>&1 | tee "$log"
ctest_rc=${PIPESTATUS[0]}

# The same sources cross-built for Windows, tests under Wine.
win_rc=0
rm -f "$BUILD/windows.log"
if [ "${ZK_SKIP_WINDOWS:-0}" != 1 ]; then
  bash scripts/windows/build-and-test.sh 2>&1 | tee "$BUILD/windows.log"
  win_rc=${PIPESTATUS[0]}
fi

fuzz_rc=0
if [ "${ZK_SKIP_FUZZ:-0}" != 1 ]; then
  bash scripts/fuzz.sh
  fuzz_rc=$?
fi

echo
summary=$(grep -E 'tests passed|No tests were found' "$log" | tail -1)
echo "linux: ${summary:-no summary line (ctest exit $ctest_rc)}"
if [ "${ZK_SKIP_WINDOWS:-0}" != 1 ]; then
  grep -E '^win(64|32): ' "$BUILD/windows.log" || echo "windows: no summary lines"
  [ $win_rc -eq 0 ] && echo "windows: passed" || echo "windows: FAILED"
fi
[ "${ZK_SKIP_FUZZ:-0}" = 1 ] || { [ $fuzz_rc -eq 0 ] && echo "fuzz: passed" || echo "fuzz: FAILED"; }
# One closing line over the Linux, the 64-bit and the 32-bit Windows test runs: test programs
# passed and failed.
passed=0 failed=0
count() {
  local line=$1 nf nt
  nf=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  nt=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + nt - nf)) failed=$((failed + nf))
}
line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
[ -z "$line" ] || count "$line"
if [ -f "$BUILD/windows.log" ]; then
  while read -r line; do count "$line"; done < <(grep -E '^win(64|32): [0-9]+% tests passed' "$BUILD/windows.log")
fi
[ "$ctest_rc" -eq 0 ] && [ "$win_rc" -eq 0 ] && [ "$fuzz_rc" -eq 0 ] || failed=$((failed > 0 ? failed : 1))
echo "tests: $passed passed, $failed failed"
[ "$ctest_rc" -eq 0 ] && [ "$win_rc" -eq 0 ] && [ "$fuzz_rc" -eq 0 ]
