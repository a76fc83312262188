#!/usr/bin/env bash
# Installs what running needs, builds the two programs alone, and starts chathost with a
# chatclient beside it; the client ends when the host does.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
No display: chathost and chatclient are desktop programs and need one to show their windows.
Run this command in a terminal of your desktop session, or log in with `ssh -X` so that the
windows come to your screen. To try the programs without a screen (nothing can be seen), start
a virtual one first:  Xvfb :99 & DISPLAY=:99 bash scripts/run.sh
TEXT
  exit 1
fi

bash scripts/setup.sh run
dir=build-run
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHAT_BUILD_TESTS=OFF \
  -DCHAT_BUILD_BENCH=OFF -DCHAT_PACKAGING=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target chathost chatclient

"./$dir/host/chathost" &
host=$!
"./$dir/client/chatclient" &
client=$!
# Ctrl+C here, or the host's window closed: neither program outlives this command.
trap 'kill "$host" "$client" 2>/dev/null || true' INT TERM
status=0
wait "$host" || status=$?
kill "$client" 2>/dev/null || true
wait "$client" 2>/dev/null || true
exit "$status"
