#!/usr/bin/env bash
# The Windows build: cross-compiles for 64-bit and for 32-bit Windows with mingw-w64 and runs
# the tests of each under Wine, each build in its own Wine prefix. Installs nothing: the
# packages come from setup (wine32:i386 runs the 32-bit programs).
#   BUILD64 / BUILD32   build folders (build-win64, build-win32)
#   ZK_WIN_COMPONENTS   components to cross-build (default: all, without benchmarks and fuzzers)
#   ZK_WIN_ARCHS        the builds to make and test (default: "64 32")
#   JOBS                parallel jobs (6)
# Each build's ctest summary line is printed as "win64: ..." / "win32: ..." for scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
BUILD64=${BUILD64:-build-win64}
BUILD32=${BUILD32:-build-win32}
JOBS=${JOBS:-6}
COMPONENTS=${ZK_WIN_COMPONENTS:-all}
ARCHS=${ZK_WIN_ARCHS:-64 32}
start=$(date +%s)

need=(wineserver cmake ninja)
for a in $ARCHS; do
  case $a in
    64) need+=(x86_64-w64-mingw32-g++-posix /usr/lib/wine/wine64) ;;
    32) need+=(i686-w64-mingw32-g++-posix /usr/lib/wine/wine) ;;
    *) echo "build-and-test: unknown build '$a' (64 or 32)" >&2; exit 1 ;;
  esac
done
for tool in "${need[@]}"; do
  command -v "$tool" >/dev/null ||
    { echo "build-and-test: $tool missing (run scripts/setup.sh)" >&2; exit 1; }
done
[ -f /usr/src/googletest/CMakeLists.txt ] || { echo "build-and-test: /usr/src/googletest missing" >&2; exit 1; }

winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
failed=()
current_prefix=""
trap '[ -z "$current_prefix" ] || WINEPREFIX="$current_prefix" wineserver -k 2>/dev/null || true' EXIT

# build_and_test <64|32> <build folder> <toolchain file>
build_and_test() {
  local arch=$1 build=$2 toolchain=$root/$3 name="win$1"
  # GoogleTest for the target, from the Debian source package, installed into the build folder.
  local gtest=$root/$build/_gtest
  mkdir -p "$build"
  if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "== GoogleTest for $arch-bit Windows"
    cmake -S /usr/src/googletest -B "$build/_gtest-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$gtest" -Dgtest_disable_pthreads=ON >/dev/null
    cmake --build "$build/_gtest-build" -j "$JOBS" >/dev/null
    cmake --install "$build/_gtest-build" >/dev/null
  fi

  echo "== $arch-bit Windows build ($COMPONENTS)"
  if ! cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DGTest_DIR="$gtest/lib/cmake/GTest" \
    -DZK_COMPONENTS="$COMPONENTS" -DZK_BENCH=OFF >"$build/configure.log"; then
    cat "$build/configure.log"
    failed+=("$arch-bit configure")
    return
  fi
  # A target that does not build fails the run, but the tests of the others still run.
  cmake --build "$build" -j "$JOBS" -- -k 0 || failed+=("$arch-bit build")

  echo "== Wine prefix ($arch-bit build)"
  export WINEPREFIX=$root/$build/wineprefix
  current_prefix=$WINEPREFIX
  bash scripts/windows/wine-prefix.sh "$WINEPREFIX"
  export ZK_FIXTURES=${ZK_WIN_FIXTURES:-$(winpath "$root/../shared/fixtures")}
  export ZK_ENGINES_DIR=$(winpath "$root/$build/engines")
  export WINEDEBUG=-all
  if [ -d "$WINEPREFIX/locale" ]; then export LOCPATH=$WINEPREFIX/locale; else unset LOCPATH; fi
  wineserver -p
  # Wine's services start now, apart from the tests' output.
  env LC_ALL="${ZK_WINE_LOCALE:-de_DE.UTF-8}" /usr/lib/wine/wine64 wineboot >/dev/null 2>&1 </dev/null || true

  echo "== $arch-bit tests under Wine"
  local log=$build/ctest.log rc
  # A failing test must not end the script (the other build's tests still run).
  set +e
  (cd "$build" && ctest --output-on-failure -j "$JOBS" --timeout 600) 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  set -e
  [ "$rc" -eq 0 ] || failed+=("$arch-bit tests under Wine")
  local line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
  echo "$name: ${line:-no ctest summary line (ctest exit $rc)}"
  wineserver -k 2>/dev/null || true
  current_prefix=""
}

for a in $ARCHS; do
  case $a in
    64) build_and_test 64 "$BUILD64" cmake/toolchain-mingw64.cmake ;;
    32) build_and_test 32 "$BUILD32" cmake/toolchain-mingw32.cmake ;;
  esac
done

took=$(( $(date +%s) - start ))
if [ ${#failed[@]} -gt 0 ]; then
  echo "build-and-test: FAILED after $took s: $(IFS=,; echo "${failed[*]}")" >&2
  exit 1
fi
echo "build-and-test: Windows builds and tests done in $took s"
