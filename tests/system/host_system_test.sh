#!/usr/bin/env bash
# The real chathost in a real X server: the operator opens the server, a participant logs
# in and is relayed, the operator kicks it. Screenshots stay in the output folder.
# usage: host_system_test.sh CHATHOST PARTICIPANT OUTPUT_DIR
set -uo pipefail

chathost=$1
participant=$2
out=$3
source "$(dirname "$0")/x_session.sh"
x_need Xvfb xdotool

fail() {
  echo "FAIL: $*"
  echo "--- participant output:"; cat "$work/participant.out" 2>/dev/null
  echo "--- participant errors:"; cat "$work/participant.err" 2>/dev/null
  echo "--- chathost output:"; cat "$work/chathost.err" 2>/dev/null
  exit 1
}

x_start 1280x1024x24 || fail "Xvfb did not start"

port=$("$participant" --free-port)
[[ -n $port ]] || fail "no free port"

x_run "$work/chathost.err" env QT_QPA_PLATFORM=xcb "$chathost"
window=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"

# Clicks at a point of the window's inner area (the control table's coordinates). The X
# server keeps the order of the input, so one action needs no wait before the next.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
}

# The port field (90, 60, 90 x 20), then the "Host" button (20, 30, 160 x 20).
click 135 70
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" "$port"
click 100 40

"$participant" --port "$port" --name Tool --colour 255 --send "MESSAGE|Hallo vom Tool" \
  --until "BOOT|CLIENT_KICK" --timeout 40 >"$work/participant.out" 2>"$work/participant.err" &
tool=$!
x_track $tool
wait_for 200 grep -q "COLOR|255|Tool: Hallo vom Tool" "$work/participant.out" ||
  fail "the participant's line was not relayed"
x_snapshot "$out/host_system_test_relayed"

# The first entry of the client list (20, 120, 160 x 140), then "Kick Client" (20, 270).
click 100 128
click 100 280
wait_for 200 grep -q "BOOT|CLIENT_KICK" "$work/participant.out" || fail "no kick order arrived"
x_wait "$tool" || fail "the participant ended with an error"
x_snapshot "$out/host_system_test_kicked"
echo "PASS: logged in on port $port, relayed, kicked; screenshots in $out"
