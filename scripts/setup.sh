#!/usr/bin/env bash
# Installs what the chat needs, where it is missing (Debian/Ubuntu): `setup.sh run` only what
# building and running the two programs takes, `setup.sh` everything that building and testing
# them takes, `setup.sh bench` what scripts/bench.sh builds and runs, ngIRCd for its peer
# comparison included.
set -euo pipefail

# The two fonts beside DejaVu draw Chinese, Japanese and Korean text and emoji (under Wine
# too, where the Windows log's stand-in faces find them).
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev fonts-dejavu-core fonts-wqy-microhei fonts-symbola
)
test_packages=(
  "${run_packages[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-utils imagemagick iproute2 nftables vde2 iputils-ping
  at-spi2-core python3-pyatspi dbus-x11 orca
  desktop-file-utils dpkg-dev file strace librsvg2-bin libx11-dev lintian appstream man-db
  libxtst-dev libxdamage-dev libxfixes-dev
  g++-mingw-w64-x86-64-posix icoutils wine wine64 fonts-wine fonts-liberation xclip zip locales
  iproute2
)
# The harness beside ngIRCd is Python and reads the listening sockets with ss; the peer
# comparison runs the host on its Qt window under Xvfb; the lossy link is made of a VDE hub,
# a wirefilter and nftables, and measured by ping.
bench_packages=(
  "${run_packages[@]}"
  libbenchmark-dev libgtest-dev ngircd python3 iproute2 xvfb
  vde2 nftables iputils-ping
)
case ${1:-test} in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  bench) packages=("${bench_packages[@]}") ;;
  *) echo "usage: setup.sh [run|test|bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
