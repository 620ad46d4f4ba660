#!/usr/bin/env bash
# Installs what the build, the tests, the fuzzers, the demo and the Windows cross build need
# (Debian packages).
set -euo pipefail
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# 32-bit Windows programs run under Wine only with wine32 from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
packages=(
  # build, tests, fuzzing
  build-essential cmake g++ clang libclang-rt-14-dev ninja-build zlib1g-dev libgtest-dev
  googletest python3
  # the registry store of the Linux build
  libsqlite3-dev
  # peer tools that read what the engines write and write what they read
  zip unzip gzip tar p7zip-full 7zip unar libarchive-tools sharutils uudeview lhasa arj
  cabextract gcab jlha-utils
  # the JDK's jar tool, whose archives the ZIP engine reads
  openjdk-17-jdk-headless
  # the benchmarks' peers beside the cabinet codecs, and the LZX encoder CAB create is
  # measured against
  xz-utils wimtools
  # the benchmark's system-call count, and the test that kills zkhost at each rename
  strace
  # the benchmark's peak resident memory of a program
  time
  # ciphers, the encryption engine's carriers and the hiding peer
  openssl python3-botan imagemagick netpbm sox steghide
  # the FTP control's server on 127.0.0.1
  python3-pyftpdlib
  # a real FTP daemon the FTP control tests start on 127.0.0.1 (it replaces vsftpd: the two
  # conflict)
  proftpd-basic
  # content search inside archives, beside the search engine's benchmark
  ugrep
  # Windows cross build, tests under Wine
  mingw-w64 gcc-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  g++-mingw-w64-i686-posix libz-mingw-w64-dev wine wine64 wine32:i386 locales
  # Windows UI side: widl and the system IDL files for the COM interfaces, a display and
  # PNG conversion for screenshots
  mingw-w64-tools libwine-dev xvfb xauth x11-utils imagemagick
  # the class library's compressed bitmaps (the system's LZ compress tool)
  mscompress
)
# Services of the packages are not started while installing (the FTP daemon's would take port 21
# on all addresses, and its failing start would fail the install): a policy that refuses them,
# unless the machine has one.
policy=/usr/sbin/policy-rc.d
own_policy=""
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  own_policy=1
fi
status=0
$SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null || status=$?
[ -z "$own_policy" ] || $SUDO rm -f "$policy"
[ "$status" -eq 0 ] || exit "$status"
# The FTP tests start their own proftpd on 127.0.0.1: the package's system service is not
# wanted, now or at boot.
if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
  $SUDO systemctl disable --now proftpd >/dev/null 2>&1 || true
else
  $SUDO update-rc.d proftpd disable >/dev/null 2>&1 || true
fi
