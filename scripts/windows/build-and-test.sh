#!/usr/bin/env bash
# The Windows build: cross-compiles for 64-bit Windows with mingw-w64 and runs the tests under
# Wine, then compiles the engines for 32-bit Windows (not run) so that the records with
# pointers meet their 32-bit sizes. Installs nothing: the packages come from setup.
#   BUILD64 / BUILD32   build folders (build-win64, build-win32)
#   ZK_WIN_COMPONENTS   components to cross-build (default: all, without benchmarks and fuzzers)
#   ZK_WIN_SKIP32=1     skip the 32-bit compile
#   JOBS                parallel jobs (6)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
BUILD64=${BUILD64:-build-win64}
BUILD32=${BUILD32:-build-win32}
JOBS=${JOBS:-6}
COMPONENTS=${ZK_WIN_COMPONENTS:-all}
start=$(date +%s)

for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix wineserver cmake ninja; do
  command -v "$tool" >/dev/null || { echo "build-and-test: $tool missing (run scripts/setup.sh)" >&2; exit 1; }
done
[ -f /usr/src/googletest/CMakeLists.txt ] || { echo "build-and-test: /usr/src/googletest missing" >&2; exit 1; }

# GoogleTest for the target, from the Debian source package, installed into the build folder.
gtest=$root/$BUILD64/_gtest
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "== GoogleTest for Windows"
  cmake -S /usr/src/googletest -B "$BUILD64/_gtest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" -Dgtest_disable_pthreads=ON >/dev/null
  cmake --build "$BUILD64/_gtest-build" -j "$JOBS" >/dev/null
  cmake --install "$BUILD64/_gtest-build" >/dev/null
fi

mkdir -p "$BUILD64" "$BUILD32"
echo "== 64-bit Windows build ($COMPONENTS)"
cmake -S . -B "$BUILD64" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
  -DGTest_DIR="$gtest/lib/cmake/GTest" \
  -DZK_COMPONENTS="$COMPONENTS" -DZK_BENCH=OFF >"$BUILD64/configure.log" ||
  { cat "$BUILD64/configure.log"; exit 1; }
# A target that does not build fails the run, but the tests of the others still run.
failed=()
cmake --build "$BUILD64" -j "$JOBS" -- -k 0 || failed+=("64-bit build")

echo "== Wine prefix"
export WINEPREFIX=$root/$BUILD64/wineprefix
bash scripts/windows/wine-prefix.sh "$WINEPREFIX"
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
export ZK_FIXTURES=${ZK_FIXTURES:-$(winpath "$root/../shared/fixtures")}
export ZK_ENGINES_DIR=$(winpath "$root/$BUILD64/engines")
export WINEDEBUG=-all
[ -d "$WINEPREFIX/locale" ] && export LOCPATH=$WINEPREFIX/locale
wineserver -p
# Wine's services start now, apart from the tests' output.
env LC_ALL="${ZK_WINE_LOCALE:-de_DE.UTF-8}" /usr/lib/wine/wine64 wineboot >/dev/null 2>&1 </dev/null || true
trap 'WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true' EXIT

echo "== Tests under Wine"
(cd "$BUILD64" && ctest --output-on-failure -j "$JOBS" --timeout 600) || failed+=("tests under Wine")
WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
trap - EXIT

if [ "${ZK_WIN_SKIP32:-0}" != 1 ]; then
  echo "== 32-bit Windows compile"
  if i686-w64-mingw32-g++-posix -std=c++20 -fsyntax-only -Iplatform/include -Iengines/frame/include \
    tests/windows/record_sizes_32.cpp; then
    echo "32-bit records: ArcEntryRecord 360, FileMaskNode 520, FileMaskList 8, ArcFileList 12, ArcComment 28"
  else
    failed+=("32-bit record sizes")
  fi
  cmake -S . -B "$BUILD32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake" \
    -DZK_COMPONENTS="$COMPONENTS" -DZK_TESTS=OFF -DZK_BENCH=OFF >"$BUILD32/configure.log" ||
    { cat "$BUILD32/configure.log"; exit 1; }
  cmake --build "$BUILD32" -j "$JOBS" -- -k 0 || failed+=("32-bit build")
fi
took=$(( $(date +%s) - start ))
if [ ${#failed[@]} -gt 0 ]; then
  echo "build-and-test: FAILED after $took s: $(IFS=,; echo "${failed[*]}")" >&2
  exit 1
fi
echo "build-and-test: Windows build and tests done in $took s"
