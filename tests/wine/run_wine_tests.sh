#!/usr/bin/env bash
# Every Windows test under Wine in one X session and one Wine prefix: the suites through CTest,
# then the real programs, their look at two DPIs, then the programs of both systems together,
# and the Windows client finding a Linux host and coming back to it.
# usage: run_wine_tests.sh MINGW_BUILD LINUX_BUILD
set -uo pipefail
mingw=$(realpath "$1")
linux=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../system/x_session.sh"
source "$here/wine_session.sh"
x_need Xvfb xdotool xclip wine convert

cleanup() {
  w_stop_server
  x_cleanup
}
trap cleanup EXIT

# Tall enough for the host window at 144 DPI, wide enough for it and a client beside it.
x_start 1960x1200x24 || { echo "FAIL: Xvfb did not start"; exit 1; }
w_prefix "$mingw/wine-prefix" || { echo "FAIL: no Wine prefix"; exit 1; }
out=$mingw/screenshots
mkdir -p "$out"

status=0
ctest --test-dir "$mingw" --output-on-failure --parallel "$(nproc)" || status=1
bash "$here/wine_programs_test.sh" "$mingw/host/chathost.exe" "$mingw/client/chatclient.exe" \
  "$linux/client/chatclient" "$linux/tests/chat_participant" \
  "$linux/tests/packaging/x_close_window" "$out" || status=1
bash "$here/wine_look_test.sh" "$mingw/host/chathost.exe" "$mingw/client/chatclient.exe" \
  "$linux/tests/chat_participant" "$out" || status=1
bash "$here/wine_interop_test.sh" "$linux/host/chathost" "$mingw/client/chatclient.exe" \
  "$linux/tests/chat_participant" "$linux/tests/packaging/x_close_window" "$out" || status=1
# Last: it starts the prefix's server again inside a network namespace of its own.
bash "$here/wine_find_test.sh" "$linux/host/chathost" "$mingw/client/chatclient.exe" "$out" ||
  status=1
exit "$status"
