#!/usr/bin/env bash
# Takes a PNG of a window of a Windows program, for a person to look at: the program runs on
# a display of its own (Xvfb) through Wine's X11 driver, in a prefix of its own.
#   screenshot.sh BUILD_DIR OUT.png 'WINDOW TITLE PART' PROGRAM.exe [ARGS...]
# The window is found by a part of its title; the program is ended afterwards. With
# ZK_SCREENSHOT_AREA=WxH+X+Y that part of the screen is saved instead, with whatever is open
# above the window (a popup menu has no title of its own).
# With ZK_SCREENSHOT_DISPLAY=:N the program runs on that display, already running, and the
# prefix's Wine server is left running: a caller taking many screenshots starts the display and
# `wineserver -p` once and ends both itself.
set -uo pipefail
build=$(realpath -m "${1:?usage: screenshot.sh BUILD_DIR OUT.png TITLE PROGRAM [ARGS...]}")
out=$(realpath -m "${2:?}")
title=${3:?}
shift 3
for tool in Xvfb xwininfo import-im6.q16; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool missing (run scripts/setup.sh)" >&2; exit 1; }
done
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=$build/wineprefix-x11
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
locale=${ZK_WINE_LOCALE:-de_DE.UTF-8}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  ZK_WINE_GRAPHICS=x11 bash "$here/wine-prefix.sh" "$WINEPREFIX" >/dev/null || exit 1
fi
[ -d "$WINEPREFIX/locale" ] && export LOCPATH=$WINEPREFIX/locale
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
export WINEPATH=$(winpath "$build/engines")
# The system's Common Files folder is the build's own layout, where the quick view finds the
# viewer plug-ins (both views of the registry: 32-bit programs read their own).
if [ -d "$build/Program Files/Common Files" ]; then
  for view in 32 64; do
    "$wine" reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion' /v CommonFilesDir \
      /d "$(winpath "$build/Program Files/Common Files")" /f /reg:$view >/dev/null 2>&1
  done
  wineserver -w  # its processes started without the display
fi
[ "${ZK_SCREENSHOT_32:-0}" = 1 ] && wine=/usr/lib/wine/wine

work=$(mktemp -d)
program="" xvfb=""
# windows_titled TEXT: the ids of the display's windows whose title (not class) holds TEXT,
# topmost first. A line of the tree: 0x800001 "TITLE": ("CLASS" "CLASS")  640x340+40+40 ...
windows_titled() {
  xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "\(.*\)": (.*/\1 \2/p' |
    TEXT=$1 awk '{ id = $1; sub(/^[^ ]+ /, ""); if (index($0, ENVIRON["TEXT"])) print id }'
}
finish() {
  if [ -n "$xvfb" ]; then
    kill $program "$xvfb" 2>/dev/null
    wineserver -k 2>/dev/null
  elif [ -n "$program" ]; then
    # The display and the server stay: the program alone is ended, and the next screenshot
    # must not find its windows.
    kill "$program" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    for _ in $(seq 50); do [ -z "$(windows_titled "$title")" ] && break; sleep 0.1; done
  fi
  rm -rf "$work"
}
trap finish EXIT
if [ -n "${ZK_SCREENSHOT_DISPLAY:-}" ]; then
  export DISPLAY=$ZK_SCREENSHOT_DISPLAY
else
  # A display of its own: Xvfb picks a free number and tells it through a descriptor.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "screenshot: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=:$(head -1 "$work/display")
fi

env LC_ALL="$locale" "$wine" "$@" >"$work/program.log" 2>&1 &
program=$!
id=""
for _ in $(seq 450); do  # up to 90 s: a loaded machine starts Wine slowly
  id=$(windows_titled "$title" | head -1)
  [ -n "$id" ] && break
  sleep 0.2
done
if [ -z "$id" ]; then
  echo "screenshot: no window with \"$title\" appeared" >&2
  cat "$work/program.log" >&2
  exit 1
fi
sleep 2  # let it paint
mkdir -p "$(dirname "$out")"
if [ -n "${ZK_SCREENSHOT_AREA:-}" ]; then
  import-im6.q16 -window root -crop "$ZK_SCREENSHOT_AREA" +repage "$out" ||
    { echo "screenshot: import failed" >&2; exit 1; }
else
  import-im6.q16 -window "$id" "$out" || { echo "screenshot: import failed" >&2; exit 1; }
fi
echo "screenshot: $out"
