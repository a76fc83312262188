#!/usr/bin/env bash
# Cross-builds chathost.exe and chatclient.exe (static, no DLLs beside them), the Windows test
# suites and the zip for Windows users, warnings as errors: build-windows.sh [DIR], DIR
# defaulting to build-mingw.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=${1:-build-mingw}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCHAT_WERROR=ON >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
cmake --build "$dir" --target windows_zip
echo "Windows programs: $dir/host/chathost.exe $dir/client/chatclient.exe"
echo "Zip for Windows users: $(ls "$dir"/lanchat-windows-*.zip)"
