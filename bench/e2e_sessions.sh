#!/usr/bin/env bash
# Runs the end-to-end latency tool over fresh sessions: each has its own Xvfb, a chathost and
# two joined chatclients started anew, so that their passes meet at new offsets every time.
# usage: e2e_sessions.sh CHATHOST CHATCLIENT E2E_TOOL OUTPUT_DIR [SESSIONS [LINES]]
set -uo pipefail

chathost=$1
chatclient=$2
tool=$3
out=$4
sessions=${5:-1}
lines=${6:-100}
system=$(dirname "$0")/../tests/system
source "$system/x_session.sh"
source "$system/chat_windows.sh"
x_need Xvfb xdotool

mkdir -p "$out"
csv=$out/e2e_latency.csv
rm -f "$csv"

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.err; do [[ -s $log ]] && { echo "--- $log:"; cat "$log"; }; done
  exit 1
}

run_session() {
  local session=$1
  x_start 1290x750x24 || fail "Xvfb did not start"

  port=$("$tool" --free-port)
  [[ -n $port ]] || fail "no free port"
  x_run "$work/chathost.err" env QT_QPA_PLATFORM=xcb "$chathost"
  local host
  host=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"
  # The port field (90, 60), then "Host" (20, 30).
  type_into "$host" 135 70 "$port"
  click "$host" 100 40

  join_client Anna "#ff6060" || fail "Anna's client did not get through its boxes"
  local writer=$joined
  join_client Bob "#60ff60" "$writer" || fail "Bob's client did not get through its boxes"
  local reader=$joined
  xdotool windowmove "$reader" 641 390

  "$tool" --writer "$writer" --reader "$reader" --port "$port" --lines "$lines" \
    --session "$session" --csv "$csv" 2>"$work/e2e.err" || fail "session $session: measurement"
  x_stop
}

echo "$(nproc) cores; $(uname -srm)"
for ((s = 1; s <= sessions; s++)); do run_session "$s"; done
if ((sessions > 1)); then
  echo "all $sessions sessions:"
  "$tool" --summary "$csv"
fi
echo "rows in $csv"
