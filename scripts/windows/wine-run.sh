#!/usr/bin/env bash
# Runs a Windows test program under Wine: wine-run.sh BUILD_DIR PROGRAM.exe [ARGS...]
# The prefix is BUILD_DIR/wineprefix (or $WINEPREFIX). Wine can exit 0 for a program that
# never started, so a gtest program passes only when its own summary says so.
# ZK_WINE_PLAIN=1 judges a non-gtest program by its exit code alone.
set -uo pipefail
build=$1
shift
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The German system: ANSI 1252, OEM 850 (Wine takes them from the locale's name).
locale=${ZK_WINE_LOCALE:-de_DE.UTF-8}
# The prefix's own copy of the locale, where the host lacks it (see wine-prefix.sh).
[ -d "$WINEPREFIX/locale" ] && export LOCPATH=$WINEPREFIX/locale
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine-run: no Wine prefix at $WINEPREFIX (run scripts/windows/wine-prefix.sh)" >&2
  exit 1
fi
# Modules that a program links to are found in the engines' folder.
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
export WINEPATH="$(winpath "$build/engines")${WINEPATH:+;$WINEPATH}"
# The loader that fits the program: a 32-bit program needs wine32 (package wine32:i386);
# without it Wine can end at once with exit code 0 and nothing run.
machine=""
if [ -f "$1" ]; then
  pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$pe" ] && machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
fi
case $machine in
  014c) wine=/usr/lib/wine/wine ;;
  *) wine=/usr/lib/wine/wine64 ;;
esac
if [ ! -x "$wine" ]; then
  echo "wine-run: $wine missing for $1 (run scripts/setup.sh)" >&2
  exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Into a file, not a pipe: Wine's services inherit the descriptors and outlive the program.
env LC_ALL="$locale" "$wine" "$@" >"$log" 2>&1 </dev/null
rc=$?
sed -i 's/\r$//' "$log"
cat "$log"
if [ "$rc" -ne 0 ]; then
  echo "wine-run: exit code $rc" >&2
  exit "$rc"
fi
[ "${ZK_WINE_PLAIN:-0}" = 1 ] && exit 0
if grep -Eq '^\[  FAILED  \] [0-9]+ tests?, listed below' "$log"; then
  echo "wine-run: failures reported" >&2
  exit 1
fi
if ! grep -Eq '^\[  PASSED  \] [0-9]+ tests?\.' "$log"; then
  echo "wine-run: no gtest summary line; the program did not run to its end" >&2
  exit 1
fi
exit 0
