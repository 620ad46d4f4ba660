#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a fixed number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD:-build-fuzz}
RUNS=${FUZZ_RUNS:-20000}
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZK_FUZZ=ON -DZK_TESTS=OFF -DZK_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
shopt -s nullglob
count=0
for target in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds=fuzz/seeds/${name#fuzz_}
  echo "fuzz: $name ($RUNS runs)"
  if [ -d "$seeds" ]; then
    "$target" -runs="$RUNS" -max_len=65536 -timeout=10 "$corpus" "$seeds" >"$corpus.log" 2>&1 || { tail -40 "$corpus.log"; exit 1; }
  else
    "$target" -runs="$RUNS" -max_len=65536 -timeout=10 "$corpus" >"$corpus.log" 2>&1 || { tail -40 "$corpus.log"; exit 1; }
  fi
  rm -rf "$corpus" "$corpus.log"
  count=$((count + 1))
done
echo "fuzz: $count targets ran without a finding"
