#!/usr/bin/env bash
# Makes a fresh Wine prefix for the tests: wine-prefix.sh PREFIX_DIR
# The null graphics driver and the crash dialog setting are in the user registry before the
# first boot, so nothing ever waits for a display or a click.
set -euo pipefail
prefix=$(realpath -m "${1:?usage: wine-prefix.sh PREFIX_DIR}")
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko installers on the first boot.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Time zone and code pages of the prefix are taken from the host at boot.
export TZ=UTC
unset DISPLAY WAYLAND_DISPLAY
locale=${ZK_WINE_LOCALE:-de_DE.UTF-8}
# The null driver for tests; ZK_WINE_GRAPHICS=x11 for a prefix that shows windows on a display.
graphics=${ZK_WINE_GRAPHICS:-null}

wineserver -k 2>/dev/null || true
rm -rf "$prefix"
mkdir -p "$prefix"
# Wine takes the Windows locale from the locale's name but the code set of host file names
# from the C library: without the locale on the host, names beyond ASCII cannot be made.
# A copy of the locale of its own (glibc's locale sources, package "locales") serves then.
if ! locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/' | grep -qx "$(echo "$locale" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')"; then
  code=${locale%%.*}
  mkdir -p "$prefix/locale"
  localedef -i "$code" -f UTF-8 "$prefix/locale/$locale" >/dev/null 2>&1 || true
  [ -f "$prefix/locale/$locale/LC_CTYPE" ] ||
    { echo "wine-prefix: cannot make the locale $locale (package locales)" >&2; exit 1; }
  export LOCPATH=$prefix/locale
fi
stamp=$(date +%s)
{
  printf 'WINE REGISTRY Version 2\n'
  printf ';; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n'
  printf '#arch=win64\n\n'
  printf '[Software\\\\Wine\\\\Drivers] %s\n"Graphics"="%s"\n\n' "$stamp" "$graphics"
  printf '[Software\\\\Wine\\\\WineDbg] %s\n"ShowCrashDialog"=dword:00000000\n\n' "$stamp"
  # A display for screenshots has no window manager: Wine draws the frames and captions itself.
  if [ "$graphics" = x11 ]; then
    printf '[Software\\\\Wine\\\\X11 Driver] %s\n"Decorated"="N"\n"Managed"="N"\n\n' "$stamp"
  fi
} >"$prefix/user.reg"

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
env LC_ALL="$locale" "$wine" wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w

# The settings must have survived the boot (one query: every start of Wine takes seconds).
settings=("HKCU\\Software\\Wine\\Drivers|Graphics|$graphics" 'HKCU\Software\Wine\WineDbg|ShowCrashDialog|0x0')
if [ "$graphics" = x11 ]; then
  settings+=('HKCU\Software\Wine\X11 Driver|Decorated|N' 'HKCU\Software\Wine\X11 Driver|Managed|N')
fi
# Lines "KEY|NAME|VALUE" from the query's key lines and "    NAME    TYPE    VALUE" lines.
found=$("$wine" reg query 'HKCU\Software\Wine' /s 2>/dev/null | tr -d '\r' |
  awk '/^HKEY_CURRENT_USER/ { key = "HKCU" substr($0, 18); next }
       /^    / { n = split($0, f, /    /); if (n >= 4) print key "|" f[2] "|" f[n] }') || found=""
for setting in "${settings[@]}"; do
  if ! grep -qxF "$setting" <<<"$found"; then
    echo "wine-prefix: registry setting missing: ${setting%|*}" >&2
    exit 1
  fi
done
wineserver -w
echo "wine-prefix: ready at $prefix"
