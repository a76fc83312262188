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
skip=77

for needed in Xvfb xdotool; do
  if ! command -v "$needed" >/dev/null; then
    echo "SKIP: $needed is not installed (apt-get install xvfb xdotool)"
    exit $skip
  fi
done
mkdir -p "$out"
csv=$out/e2e_latency.csv
rm -f "$csv"

work=$(mktemp -d)
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.err; do [[ -s $log ]] && { echo "--- $log:"; cat "$log"; }; done
  exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A display nobody uses, away from the numbers the system tests look at. A lock whose server
# is gone does not count: Xvfb takes such a number over.
display_free() {
  local lock=/tmp/.X$1-lock pid
  [[ -e $lock ]] || { [[ ! -e /tmp/.X11-unix/X$1 ]]; return; }
  pid=$(tr -d ' \n' <"$lock" 2>/dev/null)
  [[ -n $pid ]] && ! kill -0 "$pid" 2>/dev/null
}

click() {
  xdotool windowfocus --sync "$1"
  xdotool mousemove --window "$1" "$2" "$3" click 1
}
type_into() {
  click "$1" "$2" "$3"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$4"
}
new_window() {
  local title=$1
  shift
  local id
  for id in $(xdotool search --name "^$title\$" 2>/dev/null); do
    [[ " $* " == *" $id "* ]] || { echo "$id"; return 0; }
  done
  return 1
}
focus_dialog() {
  local id
  wait_for 100 new_window "$1" >/dev/null || return 1
  id=$(new_window "$1")
  xdotool windowfocus --sync "$id"
}

# Starts a client and joins it through the name box and the colour dialog; leaves its
# window in `joined`.
joined=
join_client() {
  local name=$1 html=$2 known=$3
  QT_QPA_PLATFORM=xcb "$chatclient" >/dev/null 2>"$work/chatclient-$name.err" &
  pids+=($!)
  wait_for 200 new_window Chat-Client $known >/dev/null || return 1
  joined=$(new_window Chat-Client $known)
  # The port field (90, 60), then "Join" (20, 30).
  type_into "$joined" 135 70 "$port"
  click "$joined" 100 40
  focus_dialog "Join\.\.\." || return 1
  xdotool type --delay 20 "$name"
  xdotool key Return
  focus_dialog "Select Color" || return 1
  xdotool key alt+h ctrl+a
  xdotool type --delay 20 "$html"
  xdotool key Return
}

run_session() {
  local session=$1 display= n
  for n in $(seq 200 260); do
    if display_free "$n"; then
      display=$n
      break
    fi
  done
  [[ -n $display ]] || fail "no free X display"
  Xvfb ":$display" -screen 0 1290x750x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$display"
  wait_for 100 test -e "/tmp/.X11-unix/X$display" || fail "Xvfb did not start"

  port=$("$tool" --free-port)
  [[ -n $port ]] || fail "no free port"
  QT_QPA_PLATFORM=xcb "$chathost" >/dev/null 2>"$work/chathost.err" &
  pids+=($!)
  wait_for 200 new_window Chat-Server >/dev/null || fail "the Chat-Server window did not appear"
  local host
  host=$(new_window Chat-Server)
  # The port field (90, 60), then "Host" (20, 30).
  type_into "$host" 135 70 "$port"
  click "$host" 100 40

  join_client Anna "#ff6060" "" || fail "Anna's client did not get through its boxes"
  local writer=$joined
  join_client Bob "#60ff60" "$writer" || fail "Bob's client did not get through its boxes"
  local reader=$joined
  xdotool windowmove "$reader" 641 390

  "$tool" --writer "$writer" --reader "$reader" --port "$port" --lines "$lines" \
    --session "$session" --csv "$csv" 2>"$work/e2e.err" || fail "session $session: measurement"
  stop_all
}

echo "$(nproc) cores; $(uname -srm)"
for ((s = 1; s <= sessions; s++)); do run_session "$s"; done
if ((sessions > 1)); then
  echo "all $sessions sessions:"
  "$tool" --summary "$csv"
fi
echo "rows in $csv"
