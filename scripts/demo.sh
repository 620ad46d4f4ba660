#!/usr/bin/env bash
# Builds the engines, the encryption and search engines and zkhost (Release, no sanitizers) into
# build-demo and runs zkhost on the sample archives: list, test and extract each into a temporary
# folder, check the extracted bytes against the CRC-32 values the samples' manifests give, then
# write archives and let peer tools read them. Engines that are not built are skipped with a
# message. Beside the Linux build, kvxhost.exe is built for Windows and a Wine prefix made for
# its screenshots.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${DEMO_BUILD:-build-demo}
WINBUILD=${DEMO_WIN_BUILD:-build-demo-win64}
FIXTURES=${ZK_FIXTURES:-$ROOT/../shared/fixtures}
JOBS=${JOBS:-$(nproc)}
[ "$JOBS" -gt 8 ] && JOBS=8
# The two builds share the jobs: the Linux one compiles about a third of what the Windows one does.
LINUX_JOBS=$(((JOBS + 2) / 3))
WIN_JOBS=$((JOBS - LINUX_JOBS))
[ "$WIN_JOBS" -lt 1 ] && WIN_JOBS=1
# What the demo runs: zkhost, the archive engines, and the search engine with the encryption
# engine for zkhost find.
LINUX_COMPONENTS="platform;engines/frame;engines/rar;engines/zip;engines/gzip;engines/tar;engines/uu"
LINUX_COMPONENTS+=";engines/lha;engines/cab;engines/ace;engines/arj;encryption;search;host"
# The prefix where scripts/windows/screenshot.sh looks for it.
WINEPREFIX_SHOTS=$(realpath -m "$WINBUILD/wineprefix-x11")

# Background jobs run in process groups of their own, so that an early end stops their compilers.
background=()
stop_background() {
  local pid
  for pid in "${background[@]}"; do kill -- "-$pid" 2>/dev/null; done
  for pid in "${background[@]}"; do wait "$pid" 2>/dev/null; done
  background=()
}
trap stop_background EXIT
trap 'exit 130' INT TERM
in_background() {
  set -m
  "$@" &
  set +m
  background+=($!)
}

win_tools=1
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v Xvfb >/dev/null; then
  win_tools=0
fi
build_windows() {
  rm -f "$WINBUILD/build.log"
  cmake -S . -B "$WINBUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw64.cmake" -DZK_TESTS=OFF -DZK_BENCH=OFF \
    -DZK_COMPONENTS="platform;platform/framework;Libraries;host" >"$WINBUILD/configure.log" 2>&1 &&
    cmake --build "$WINBUILD" -j "$WIN_JOBS" --target kvxhost >"$WINBUILD/build.log" 2>&1
}
# Made beside the builds (scripts/windows/screenshot.sh would make it before its first picture).
make_shots_prefix() {
  [ -f "$WINEPREFIX_SHOTS/system.reg" ] ||
    ZK_WINE_GRAPHICS=x11 bash scripts/windows/wine-prefix.sh "$WINEPREFIX_SHOTS"
}
if [ "$win_tools" = 1 ]; then
  mkdir -p "$WINBUILD"
  in_background build_windows
  win_build_pid=$!
  in_background make_shots_prefix >"$WINBUILD/wineprefix.log" 2>&1
  win_prefix_pid=$!
fi

echo "== building into $BUILD (Release)"
configure() {
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZK_SANITIZE=OFF -DZK_FUZZ=OFF \
    -DZK_BENCH=OFF "-DZK_FIXTURES=$FIXTURES" "-DZK_COMPONENTS=$LINUX_COMPONENTS" "$@" \
    >"$BUILD/configure.log" 2>&1
}
mkdir -p "$BUILD"
if ! configure -DZK_TESTS=OFF; then
  configure -DZK_TESTS=ON || { cat "$BUILD/configure.log"; echo "demo: configure failed"; exit 1; }
fi
if ! cmake --build "$BUILD" -j "$LINUX_JOBS" >"$BUILD/build.log" 2>&1; then
  tail -40 "$BUILD/build.log"
  echo "demo: the build failed (log: $BUILD/build.log)"
  exit 1
fi
HOST="$BUILD/engines/zkhost"
[ -x "$HOST" ] || { echo "demo: $HOST was not built"; exit 1; }
if [ ! -d "$FIXTURES" ]; then
  echo "demo: no sample folder $FIXTURES (set ZK_FIXTURES)"
  exit 1
fi

echo
"$HOST" engines
WORK=$(mktemp -d)
# One display and one Wine server for all the screenshots.
xvfb=""
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  [ -s "$WORK/display" ] || { cat "$WORK/xvfb.log"; return 1; }
  export ZK_SCREENSHOT_DISPLAY=:$(head -1 "$WORK/display")
  WINEPREFIX=$WINEPREFIX_SHOTS wineserver -p
}
stop_display() {
  [ -n "$xvfb" ] || return 0
  WINEPREFIX=$WINEPREFIX_SHOTS wineserver -k 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=""
}
finish() {
  stop_background
  stop_display
  rm -rf "$WORK"
}
trap finish EXIT
failures=0
ran=0
skipped=0

# check <folder> <path:crc>...: the files exist with the given CRC-32.
check() {
  python3 - "$@" <<'PY'
import sys, zlib, os
folder, bad = sys.argv[1], 0
for item in sys.argv[2:]:
    path, crc = item.rsplit(":", 1)
    full = os.path.join(folder, path)
    try:
        data = open(full, "rb").read()
    except OSError:
        print(f"    MISSING {path}"); bad += 1; continue
    got = zlib.crc32(data) & 0xFFFFFFFF
    ok = got == int(crc, 16)
    bad += not ok
    print(f"    {'ok' if ok else 'WRONG'}  {path}  {len(data)} bytes  crc {got:08x}"
          + ("" if ok else f" (expected {crc})"))
sys.exit(1 if bad else 0)
PY
}

engine_built() { [ -e "$BUILD/engines/$1.so" ]; }

# run_host <label> <args...>: runs zkhost, reports the outcome; exit 3 (not offered) is no failure.
run_host() {
  local label=$1; shift
  "$HOST" "$@"
  local rc=$?
  case $rc in
    0) echo "  -> $label: ok" ;;
    3) echo "  -> $label: not offered by this archive type" ;;
    *) echo "  -> $label: FAILED (exit $rc)"; failures=$((failures + 1)) ;;
  esac
  return $rc
}

# sample <engine> <fixture> <extra zkhost options or -> <masks or -> <path:crc>...
sample() {
  local engine=$1 fixture=$2 extra=$3 masks=$4; shift 4
  local file="$FIXTURES/$fixture"
  echo
  echo "== $fixture ($engine)"
  if ! engine_built "$engine"; then
    echo "  skipped: $engine is not built yet"
    skipped=$((skipped + 1)); return
  fi
  if [ ! -e "$file" ]; then
    echo "  skipped: sample $file not found"
    skipped=$((skipped + 1)); return
  fi
  local opts=() names=()
  [ "$extra" != "-" ] && read -r -a opts <<<"$extra"
  [ "$masks" != "-" ] && read -r -a names <<<"$masks"
  local out="$WORK/$(basename "$fixture").out"
  run_host "list" "${opts[@]}" list "$file"
  run_host "test" "${opts[@]}" test "$file"
  if run_host "extract" "${opts[@]}" -y extract -p -o "$out" "$file" "${names[@]}"; then
    check "$out" "$@" || { echo "  -> extracted bytes: FAILED"; failures=$((failures + 1)); }
  fi
  ran=$((ran + 1))
}

sample ZKRar32 rar/Rar15.rar - - EXE/TEST.EXE:cfb109c8 JPG/TEST.JPG:088814e3 TECT.TXT:9bd160fa
# The third file of the multi-volume set has a name outside the ANSI code page, stored as
# "????.txt": it comes out as "____.txt".
sample ZKRar32 rar/Rar2.multi.rar - - exe/test.exe:cfb109c8 jpg/test.jpg:088814e3 ____.txt:9bd160fa
sample ZKRar32 rar/rar20-password-stored.rar "--password password" - SECRET.TXT:967e05a2
sample ZKZip32 zip/Zip.deflate64.zip - - exe/test.exe:cfb109c8 jpg/test.jpg:088814e3
sample ZKZip32 zip/test_compat_zip_1.zip - - META-INF/MANIFEST.MF:149fd368 tmp.class:36a6200b
sample ZKGZip32 gz/lorem-ipsum.txt.gz - - lorem-ipsum.txt:b9034f7e
sample ZKTar32 tar/t.tar - - t/t.txt:3224b088
sample ZKUUX32 uu/test_read_filter_uudecode_raw.uu - - LICENSE.txt:228dc0f8
sample ZKUUX32 uu/lha213-lh5.lzh.xxe - - lh5.lzh:23bf91da
sample ZKLha32 lha/lha213-lh5.lzh - - GPL-2:4e46f4a1
sample ZKLha32 lha/lha213-subdir.lzh - - SUBDIR/SUBDIR2/HELLO.TXT:af083b2d
sample ZKCab32 cab/mszip_lzx_qtm.cab - - mszip.txt:23ae717c lzx.txt:1b19678c qtm.txt:e4cf865d
sample ZKAce32 ace/Ace.method1.ace - - exe/test.exe:cfb109c8 jpg/test.jpg:088814e3 Tect.txt.txt:9bd160fa
sample ZKArj32 arj/ARJM1.ARJ - - TEXT.TXT:9bd160fa EXE/TEST.EXE:cfb109c8 JPG/TEST.JPG:088814e3

# Writing: archives made by zkhost from the files extracted above, read back by peer tools and
# compared byte for byte with their sources.
SRC="$WORK/Rar15.rar.out"
[ -d "$SRC" ] || SRC="$WORK/Zip.deflate64.zip.out"
# write_case <engine> <archive> <names> <peer program> <command that reads it back>
write_case() {
  local engine=$1 archive=$2 names=$3 peer=$4 verify=$5
  echo
  echo "== writing $archive ($engine)"
  if ! engine_built "$engine"; then
    echo "  skipped: $engine is not built yet"; skipped=$((skipped + 1)); return
  fi
  # A missing peer is a setup fault (scripts/setup.sh installs every one).
  if ! command -v "$peer" >/dev/null 2>&1; then
    echo "  -> peer program $peer not found: FAILED"; failures=$((failures + 1)); return
  fi
  if [ ! -d "$SRC" ]; then
    echo "  skipped: no extracted files to pack"; skipped=$((skipped + 1)); return
  fi
  local target="$WORK/written/$archive"
  mkdir -p "$WORK/written"
  # shellcheck disable=SC2086
  if run_host "create" -C "$SRC" create "$target" $names; then
    if (cd "$WORK/written" && eval "$verify"); then
      echo "  -> read back by the peer tool, same bytes: ok"
    else
      echo "  -> read back by the peer tool: FAILED"; failures=$((failures + 1))
    fi
  fi
  ran=$((ran + 1))
}
first_file=$(cd "$SRC" 2>/dev/null && find . -type f | sort | head -1 | sed 's|^\./||')
write_case ZKZip32 new.zip "." unzip 'unzip -q new.zip -d zip-out && diff -r "$SRC" zip-out'
write_case ZKTar32 new.tar "." tar 'mkdir -p tar-out && tar -xf new.tar -C tar-out && diff -r "$SRC" tar-out'
write_case ZKGZip32 one.gz "$first_file" gzip 'gzip -dc one.gz | cmp - "$SRC/$first_file"'
write_case ZKUUX32 one.uue "$first_file" uudecode 'uudecode -o uu-out.bin one.uue && cmp uu-out.bin "$SRC/$first_file"'
write_case ZKRar32 new.rar "." unar 'unar -q -D -o rar-out new.rar >/dev/null && diff -r "$SRC" rar-out'
write_case ZKLha32 new.lzh "." lhasa 'lhasa -xqw=lha-out new.lzh && diff -r "$SRC" lha-out'
write_case ZKCab32 new.cab "." cabextract 'cabextract -q -d cab-out new.cab && diff -r "$SRC" cab-out'
write_case ZKArj32 new.arj "." arj 'mkdir -p arj-out && arj x -y new.arj arj-out/ >/dev/null && diff -r "$SRC" arj-out'

# The class library's stand-in host, kvxhost.exe, built for 64-bit Windows and shown on a
# display of the demo's own (Xvfb, Wine's X11 driver); its windows are saved as PNG files.
echo
echo "== kvxhost (Windows, under Wine on Xvfb)"
if [ "$win_tools" = 1 ]; then
  wait "$win_build_pid"
  win_build_rc=$?
  wait "$win_prefix_pid"
  win_prefix_rc=$?
fi
if [ "$win_tools" = 0 ]; then
  echo "  -> mingw-w64 or Xvfb missing (run scripts/setup.sh): FAILED"; failures=$((failures + 1))
elif [ "$win_build_rc" != 0 ]; then
  tail -20 "$WINBUILD/build.log" 2>/dev/null || cat "$WINBUILD/configure.log"
  echo "  -> the Windows build failed: FAILED"; failures=$((failures + 1))
elif [ "$win_prefix_rc" != 0 ] || ! start_display; then
  cat "$WINBUILD/wineprefix.log"
  echo "  -> the Wine prefix or the display did not start: FAILED"; failures=$((failures + 1))
else
  shots=$WINBUILD/screenshots
  # Each window by a part of its title and the host's option that opens it.
  shot_failures=0
  while read -r name title option; do
    bash scripts/windows/screenshot.sh "$WINBUILD" "$shots/$name.png" "${title//_/ }" \
      "$WINBUILD/engines/kvxhost.exe" $option </dev/null || shot_failures=$((shot_failures + 1))
  done <<'SHOTS'
kvxhost Kvx-Host /log /progress
kvxhost-dialog Ordner_anlegen /dialog
kvxhost-dialog-cool Ordner_anlegen /cool /dialog
kvxhost-open ffnen /open
kvxhost-save Archivliste_speichern /save
kvxhost-create-folder Ordner_erstellen /folder
kvxhost-fields Felder_mit_Verlauf /fields
kvxhost-edits Eingabefelder /edits
kvxhost-splash kvxhost /splash
kvxhost-credits Mitwirkende /stars
kvxhost-about ber_Kvx-Host /about
kvxhost-vlr-settings ungseinstellungen /vlrsettings
kvxhost-vlr-wizard-20260 Name_und_Format /vlrwizard=C:\windows /nocontrol
kvxhost-vlr-wizard-20261 Dateiauswahl /vlrwizard=C:\windows /nocontrol /vlrpage=20261
kvxhost-vlr-wizard-20262 Methode /vlrwizard=C:\windows /nocontrol /vlrpage=20262
kvxhost-vlr-wizard-20263 SFX-Typ_und_Sprache /vlrwizard=C:\windows /nocontrol /vlrpage=20263
kvxhost-vlr-wizard-20264 Normales_SFX /vlrwizard=C:\windows /nocontrol /vlrpage=20264
kvxhost-vlr-wizard-20265 Softwareinstallationen /vlrwizard=C:\windows /nocontrol /vlrpage=20265
kvxhost-vlr-wizard-20266 Hinweisdialog /vlrwizard=C:\windows /nocontrol /vlrpage=20266
kvxhost-vlr-wizard-20267 Informationsdialog /vlrwizard=C:\windows /nocontrol /vlrpage=20267
kvxhost-vlr-wizard-20268 Zielsystem /vlrwizard=C:\windows /nocontrol /vlrpage=20268
kvxhost-ftp-connect FTP_verbinden /ftpconnect
kvxhost-ftp-firewall Firewall /ftpconnect /ftpfirewall
kvxhost-ftp-settings FTP-Einstellungen /ftpsettings
kvxhost-ftp-sites FTP-Einstellungen /ftpsettings=1
kvxhost-ftp-properties Eigenschaften_von /ftpproperties
kvxhost-ftp-properties-2 Eigenschaften_von /ftpproperties=2
kvxhost-kmp3-wizard-17260 Name_und_Format /kmp3wizard=C:\windows /nocontrol
kvxhost-kmp3-wizard-17261 Komprimierungs-Assistent_-_Dateiauswahl /kmp3wizard=C:\windows /nocontrol /vlrpage=17261
kvxhost-kmp3-wizard-17262 Kompressionsrate /kmp3wizard=C:\windows /nocontrol /vlrpage=17262
kvxhost-kmp3-wizard-17263 Komprimierungs-Assistent_-_SFX-Typ /kmp3wizard=C:\windows /nocontrol /vlrpage=17263
kvxhost-kmp3-wizard-17264 Komprimierungs-Assistent_-_Normales_SFX /kmp3wizard=C:\windows /nocontrol /vlrpage=17264
kvxhost-kmp3-wizard-17265 Komprimierungs-Assistent_-_SFX_f /kmp3wizard=C:\windows /nocontrol /vlrpage=17265
kvxhost-kmp3-wizard-17266 Komprimierungs-Assistent_-_Hinweisdialog /kmp3wizard=C:\windows /nocontrol /vlrpage=17266
kvxhost-kmp3-wizard-17267 Komprimierungs-Assistent_-_Informationsdialog /kmp3wizard=C:\windows /nocontrol /vlrpage=17267
kvxhost-kmp3-wizard-17268 Komprimierungs-Assistent_-_Zielsystem /kmp3wizard=C:\windows /nocontrol /vlrpage=17268
kvxhost-kmp3-backup-17231 Backup-Set /kmp3backup
kvxhost-kmp3-compress-17251 Komprimieren /kmp3add=C:\windows /nocontrol
kvxhost-kmp3-backup-17232 Methode_(Schritt /kmp3backup /vlrpage=17232
kvxhost-kmp3-backup-17230 Dateiauswahl_(Schritt /kmp3backup /vlrpage=17230
kvxhost-kmp3-settings Komprimierungseinstellungen /kmp3settings
kvxhost-kmp3-unpack Dekomprimieren /kmp3unpack=C:\windows\a.zip /nocontrol
kvxhost-kmp3-split Trennen /kmp3split=C:\windows\notepad.exe /nocontrol
kvxhost-kmp3-props Eigenschaften_von_Bilanz /kmp3props
kvxhost-kmp3-props-many Eigenschaften_von_Bilanz /kmp3propsmany
kvxhost-msgbox-1 Meldungsfenster /msgbox=1
kvxhost-msgbox-2 Meldungsfenster /msgbox=2
kvxhost-msgbox-3 Meldungsfenster /msgbox=3
kvxhost-msgbox-4 Meldungsfenster /msgbox=4
kvxhost-msgbox-5 Meldungsfenster /msgbox=5
kvxhost-msgbox-6 Meldungsfenster /msgbox=6
kvxhost-msgdialog Meldungsdialog /msgdialog
SHOTS
  # Windows without a title of their own (popup menus, context help): a part of the screen.
  while read -r name area option; do
    ZK_SCREENSHOT_AREA=$area bash scripts/windows/screenshot.sh "$WINBUILD" "$shots/$name.png" "Kvx-Host" \
      "$WINBUILD/engines/kvxhost.exe" $option </dev/null || shot_failures=$((shot_failures + 1))
  done <<'AREAS'
kvxhost-popup 700x420+20+20 /popup
kvxhost-popup-shaded 700x420+20+20 /shaded /popup
kvxhost-help 700x480+30+30 /help
AREAS
  stop_display
  if [ "$shot_failures" = 0 ]; then
    echo "  -> main window, test dialog, the library's dialogs, windows, popup menus, message boxes and context help saved in $shots: ok"
  else
    echo "  -> screenshot: $shot_failures FAILED"; failures=$((failures + 1))
  fi
  ran=$((ran + 1))
fi

# The search engine inside the archives just written, with the build's engines and a registry
# of the demo's own.
echo
echo "== zkhost find inside the written archives"
word=""
[ -n "$first_file" ] && word=$(tr -cs 'A-Za-z' '\n' <"$SRC/$first_file" | awk 'length >= 5' | head -1)
if [ -d "$WORK/written" ] && [ -n "$word" ] && [ -e "$BUILD/engines/Trawlor.so" ]; then
  if ZK_REGISTRY="$WORK/registry.db" ZK_PROGRAM_FILES="$(cd "$BUILD" && pwd)/Program Files" \
      "$HOST" find -s --in-archives "$WORK/written" '*' "$word" >"$WORK/find.txt" 2>&1; then
    sed 's/^/  /' "$WORK/find.txt"
    if grep -q '\\' "$WORK/find.txt"; then echo "  -> found inside the archives: ok"
    else echo "  -> nothing found inside the archives: FAILED"; failures=$((failures + 1)); fi
  else
    cat "$WORK/find.txt" 2>/dev/null; echo "  -> zkhost find: FAILED"; failures=$((failures + 1))
  fi
  ran=$((ran + 1))
else
  echo "  skipped: no archives written or no search engine built"; skipped=$((skipped + 1))
fi

echo
echo "demo: $ran samples ran, $skipped skipped, $failures failures"
[ "$failures" -eq 0 ]
