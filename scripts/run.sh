#!/usr/bin/env bash
# Sets up, builds, and starts chathost with a chatclient beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting a virtual X server on :77 (see the windows with a VNC viewer"
  echo "or run this command from a desktop session)."
  Xvfb :77 -screen 0 1300x760x24 >/dev/null 2>&1 &
  export DISPLAY=:77
  sleep 1
fi

./build/host/chathost &
host=$!
if [ -x ./build/client/chatclient ]; then
  ./build/client/chatclient &
fi
wait "$host"
