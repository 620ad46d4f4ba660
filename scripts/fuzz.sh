#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a fixed number of inputs.
# Seeds: fuzz/seeds/<target without "fuzz_"> when present, and the sample folder of the format
# that the target's name mentions (read in place).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD:-build-fuzz}
RUNS=${FUZZ_RUNS:-20000}
MAX_TIME=${FUZZ_MAX_TIME:-240}  # seconds per target, a cap for slow targets
JOBS=${JOBS:-$(nproc)}
[ "$JOBS" -gt 8 ] && JOBS=8
FIXTURES=${ZK_FIXTURES:-$(pwd)/../shared/fixtures}
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZK_FUZZ=ON -DZK_TESTS=OFF -DZK_BENCH=OFF >/dev/null
# Only the fuzz targets and what they link: the engines' shared libraries are not needed here.
cmake --build "$BUILD" -j "$JOBS" --target fuzz/all
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
shopt -s nullglob
count=0
artifacts="$BUILD/artifacts"
mkdir -p "$artifacts"
for target in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  dirs=("$corpus")
  [ -d "fuzz/seeds/${name#fuzz_}" ] && dirs+=("fuzz/seeds/${name#fuzz_}")
  for fmt in rar zip gz tar uu lha cab ace arj; do
    if [[ "_${name#fuzz_}_" == *"_${fmt}_"* || "_${name#fuzz_}" == *"_${fmt}"* ]] &&
       [ -d "$FIXTURES/$fmt" ]; then
      dirs+=("$FIXTURES/$fmt")
      break
    fi
  done
  echo "fuzz: $name ($RUNS runs)"
  if ! "$target" -runs="$RUNS" -max_total_time="$MAX_TIME" -max_len=65536 -timeout=10 \
      -artifact_prefix="$artifacts/$name-" "${dirs[@]}" >"$corpus.log" 2>&1; then
    tail -40 "$corpus.log"
    echo "fuzz: $name found a problem (inputs in $artifacts)"
    rm -rf "$corpus" "$corpus.log"
    exit 1
  fi
  rm -rf "$corpus" "$corpus.log"
  count=$((count + 1))
done
echo "fuzz: $count targets ran without a finding"
