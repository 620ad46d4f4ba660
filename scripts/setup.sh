#!/usr/bin/env bash
# Installs what the build, the tests and the demo need (Debian packages).
set -euo pipefail
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake g++ clang libclang-rt-14-dev ninja-build \
  zlib1g-dev libgtest-dev googletest \
  python3 zip unzip gzip tar p7zip-full 7zip unar libarchive-tools \
  sharutils uudeview lhasa arj cabextract gcab >/dev/null
