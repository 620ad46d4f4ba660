#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one, several targets at a time.
#
# A run repeats on any machine: the seed inputs are handed over as one list in a fixed order
# (fuzz/seeds/<target without "fuzz_">, then the sample folder of the format the target's name
# mentions, names sorted bytewise), the fuzzer's random seed is fixed, a fixed number of inputs
# runs with no time limit, the output corpus is not read again while the target runs (that goes
# by the clock), and comparison operands are not used to guide mutations (they carry addresses,
# which differ from run to run). Before that every kept regression input runs once:
# fuzz/regressions/<target without "fuzz_">/ and the findings folder beside the project
# (../shared/findings/<target>-*).
#
#   FUZZ_RUNS      inputs per target (20000)
#   FUZZ_SEED      the fuzzer's random seed (1; 0 draws a fresh one)
#   FUZZ_MAX_TIME  seconds per target; 0 (the default) for none. A longer random run outside CI:
#                  FUZZ_SEED=0 FUZZ_RUNS=0 FUZZ_MAX_TIME=600 FUZZ_CMP=1 bash scripts/fuzz.sh
#   FUZZ_CMP       1: comparison operands guide mutations (stronger, does not repeat)
#   FUZZ_TARGETS   the targets to run (names, default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD:-build-fuzz}
RUNS=${FUZZ_RUNS:-20000}
MAX_TIME=${FUZZ_MAX_TIME:-0}
SEED=${FUZZ_SEED:-1}
CMP=${FUZZ_CMP:-0}
JOBS=${JOBS:-$(nproc)}
[ "$JOBS" -gt 8 ] && JOBS=8
PARALLEL=${FUZZ_PARALLEL:-$(( JOBS > 1 ? JOBS / 2 : 1 ))}
FIXTURES=${ZK_FIXTURES:-$(pwd)/../shared/fixtures}
FINDINGS=${ZK_FINDINGS:-$(pwd)/../shared/findings}
export LC_ALL=C
# The source and build folders' names are kept out of the programs, so that a clone anywhere
# builds the same targets (their addresses, and with them some targets' coverage, stay put).
prefix_map="-ffile-prefix-map=$(pwd)=. -ffile-prefix-map=$(realpath -m "$BUILD")=build"
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS=$prefix_map" "-DCMAKE_CXX_FLAGS=$prefix_map" \
  -DZK_FUZZ=ON -DZK_TESTS=OFF -DZK_BENCH=OFF >/dev/null
# Only the fuzz targets and what they link: the engines' shared libraries are not needed here.
cmake --build "$BUILD" -j "$JOBS" --target fuzz/all
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
shopt -s nullglob
artifacts="$BUILD/artifacts"
logs="$BUILD/fuzz-logs"
rm -rf "$logs"
mkdir -p "$artifacts" "$logs"

# The files below the folders given, sorted bytewise, one a line.
files_of() {
  local dir
  for dir in "$@"; do
    [ -d "$dir" ] && find "$dir" -type f
  done | sort
}

# Address-space randomisation is turned off where the system allows it: some targets' coverage
# follows the addresses of their buffers. Each target then runs in a folder of the same length
# on every machine, under a fixed environment, with its seed files linked under fixed names,
# so that nothing a machine names shifts its addresses.
NORAND=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  NORAND=(setarch "$(uname -m)" -R)
else
  echo "fuzz: address-space randomisation stays on here (setarch -R refused): runs may differ from other machines'"
fi

# run_one <target>: replays the regression inputs, then fuzzes from the seeds; its log and its
# result (ok/failed) go to the logs folder.
run_one() {
  local target=$1 name short work log
  name=$(basename "$target")
  short=${name#fuzz_}
  log=$logs/$name.log
  local seed_dirs=("fuzz/seeds/$short")
  local fmt
  for fmt in rar zip gz tar uu lha cab ace arj; do
    if [[ "_$short" == *"_${fmt}"* ]]; then
      seed_dirs+=("$FIXTURES/$fmt")
      break
    fi
  done
  local replay=()
  mapfile -t replay < <(files_of "fuzz/regressions/$short"; [ -d "$FINDINGS" ] && find "$FINDINGS" -maxdepth 1 -type f -name "$name-*" | sort)
  local seeds=()
  mapfile -t seeds < <(files_of "${seed_dirs[@]}")
  {
    echo "fuzz: $name: ${#replay[@]} regression inputs, then $RUNS runs with seed $SEED from ${#seeds[@]} seed files (${seed_dirs[*]})"
    printf 'seed file: %s\n' "${seeds[@]}"
  } >"$log"
  if [ ${#replay[@]} -gt 0 ] && ! "$target" -runs=1 "${replay[@]}" >>"$log" 2>&1; then
    echo "fuzz: $name: a regression input failed" >>"$log"
    echo failed >"$logs/$name.result"
    return
  fi
  work=$(mktemp -d)  # /tmp/tmp.XXXXXXXXXX
  mkdir "$work/corpus" "$work/a" "$work/s"
  ln -s "$(realpath "$target")" "$work/t"
  local i link list=()
  for i in "${!seeds[@]}"; do
    printf -v link 's/%06d' "$i"
    ln -s "$(realpath "${seeds[$i]}")" "$work/$link"
    list+=("$link")
  done
  (IFS=,; echo "${list[*]}") >"$work/seeds"
  local args=(-runs="$RUNS" -seed="$SEED" -max_len=65536 -timeout=120 -use_cmp="$CMP" -reload=0
              -purge_allocator_interval=-1 -artifact_prefix=a/)
  [ "$MAX_TIME" -gt 0 ] && args+=(-max_total_time="$MAX_TIME")
  [ ${#seeds[@]} -gt 0 ] && args+=(-seed_inputs=@seeds)
  local start=$SECONDS
  if (cd "$work" && env -i PATH=/usr/bin:/bin LC_ALL=C ASAN_OPTIONS="$ASAN_OPTIONS" "${NORAND[@]}" ./t "${args[@]}" corpus) >>"$log" 2>&1; then
    echo ok >"$logs/$name.result"
  else
    echo failed >"$logs/$name.result"
  fi
  echo "fuzz: $name: $((SECONDS - start)) s" >>"$log"
  local found
  for found in "$work"/a/*; do mv "$found" "$artifacts/$name-$(basename "$found")"; done
  rm -rf "$work"
}

targets=()
for target in "$BUILD"/fuzz/fuzz_*; do
  name=$(basename "$target")
  [ -x "$target" ] || continue
  [ -z "${FUZZ_TARGETS:-}" ] || [[ " $FUZZ_TARGETS " == *" $name "* ]] || continue
  targets+=("$target")
done
for target in "${targets[@]}"; do
  run_one "$target" &
  while [ "$(jobs -rp | wc -l)" -ge "$PARALLEL" ]; do wait -n || true; done
done
wait

failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  head -1 "$logs/$name.log"
  grep -E '^#[0-9]+[[:space:]]+DONE' "$logs/$name.log" | tail -1 | sed "s/^/fuzz: $name: /" || true
  grep -E "^fuzz: $name: [0-9]+ s$" "$logs/$name.log" || true
  if [ "$(cat "$logs/$name.result" 2>/dev/null)" != ok ]; then
    tail -40 "$logs/$name.log"
    echo "fuzz: $name found a problem (log $logs/$name.log, inputs in $artifacts)"
    failed=$((failed + 1))
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzz: ${#targets[@]} targets ran without a finding"
