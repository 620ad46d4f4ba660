#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a fixed number of inputs,
# several targets at a time.
# Seeds: fuzz/seeds/<target without "fuzz_"> when present, and the sample folder of the format
# that the target's name mentions (read in place).
# FUZZ_SEED: the fuzzer's seed (1 by default, so that a run repeats; 0 draws a fresh one).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD:-build-fuzz}
RUNS=${FUZZ_RUNS:-20000}
MAX_TIME=${FUZZ_MAX_TIME:-180}  # seconds per target, a cap for slow targets
# A fixed seed makes a run repeatable (0: a fresh random seed each run).
SEED=${FUZZ_SEED:-1}
JOBS=${JOBS:-$(nproc)}
[ "$JOBS" -gt 8 ] && JOBS=8
PARALLEL=${FUZZ_PARALLEL:-$(( JOBS > 1 ? JOBS / 2 : 1 ))}
FIXTURES=${ZK_FIXTURES:-$(pwd)/../shared/fixtures}
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZK_FUZZ=ON -DZK_TESTS=OFF -DZK_BENCH=OFF >/dev/null
# Only the fuzz targets and what they link: the engines' shared libraries are not needed here.
cmake --build "$BUILD" -j "$JOBS" --target fuzz/all
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
shopt -s nullglob
artifacts="$BUILD/artifacts"
logs="$BUILD/fuzz-logs"
rm -rf "$logs"
mkdir -p "$artifacts" "$logs"

# run_one <target>: one target; its log and its result (ok/failed) go to the logs folder.
run_one() {
  local target=$1 name corpus
  name=$(basename "$target")
  corpus=$(mktemp -d)
  local dirs=("$corpus")
  [ -d "fuzz/seeds/${name#fuzz_}" ] && dirs+=("fuzz/seeds/${name#fuzz_}")
  local fmt
  for fmt in rar zip gz tar uu lha cab ace arj; do
    if [[ "_${name#fuzz_}" == *"_${fmt}"* ]] && [ -d "$FIXTURES/$fmt" ]; then
      dirs+=("$FIXTURES/$fmt")
      break
    fi
  done
  if "$target" -runs="$RUNS" -max_total_time="$MAX_TIME" -max_len=65536 -timeout=10 -seed="$SEED" \
      -artifact_prefix="$artifacts/$name-" "${dirs[@]}" >"$logs/$name.log" 2>&1; then
    echo ok >"$logs/$name.result"
  else
    echo failed >"$logs/$name.result"
  fi
  rm -rf "$corpus"
}

targets=()
for target in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
for target in "${targets[@]}"; do
  echo "fuzz: $(basename "$target") ($RUNS runs)"
  run_one "$target" &
  while [ "$(jobs -rp | wc -l)" -ge "$PARALLEL" ]; do wait -n || true; done
done
wait

failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  if [ "$(cat "$logs/$name.result" 2>/dev/null)" != ok ]; then
    tail -40 "$logs/$name.log"
    echo "fuzz: $name found a problem (log $logs/$name.log, inputs in $artifacts)"
    failed=$((failed + 1))
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzz: ${#targets[@]} targets ran without a finding"
