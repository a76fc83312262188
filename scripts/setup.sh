#!/usr/bin/env bash
# Installs what building and testing the chat needs, where it is missing (Debian/Ubuntu): the
# Linux build, and the cross compiler and Wine for the Windows programs.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-utils imagemagick
  desktop-file-utils dpkg-dev file strace librsvg2-bin libx11-dev
  libxtst-dev libxdamage-dev libxfixes-dev
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine fonts-liberation xclip zip
)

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
