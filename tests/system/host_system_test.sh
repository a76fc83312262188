#!/usr/bin/env bash
# The real chathost in a real X server: the operator opens the server, a participant logs
# in and is relayed, the operator kicks it. Screenshots stay in the output folder.
# usage: host_system_test.sh CHATHOST PARTICIPANT OUTPUT_DIR
set -uo pipefail

chathost=$1
participant=$2
out=$3
skip=77

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (apt-get install xvfb xdotool)"
    exit $skip
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- participant output:"; cat "$work/participant.out" 2>/dev/null
  echo "--- participant errors:"; cat "$work/participant.err" 2>/dev/null
  echo "--- chathost output:"; cat "$work/chathost.err" 2>/dev/null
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

# A display nobody uses.
display=
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
    display=$n
    break
  fi
done
[[ -n $display ]] || fail "no free X display"
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
wait_for 100 test -e "/tmp/.X11-unix/X$display" || fail "Xvfb did not start"

snapshot() {
  if command -v import >/dev/null; then
    import -window root "$out/$1.png" 2>/dev/null
  elif command -v xwd >/dev/null; then
    xwd -root -silent -out "$out/$1.xwd"
  fi
}

port=$("$participant" --free-port)
[[ -n $port ]] || fail "no free port"

QT_QPA_PLATFORM=xcb "$chathost" 2>"$work/chathost.err" &
pids+=($!)
window=$(timeout 20 xdotool search --sync --name '^Chat-Server$' | head -n 1)
[[ -n $window ]] || fail "the Chat-Server window did not appear"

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
pids+=($tool)
wait_for 200 grep -q "COLOR|255|Tool: Hallo vom Tool" "$work/participant.out" ||
  fail "the participant's line was not relayed"
snapshot host_system_test_relayed

# The first entry of the client list (20, 120, 160 x 140), then "Kick Client" (20, 270).
click 100 128
click 100 280
wait_for 200 grep -q "BOOT|CLIENT_KICK" "$work/participant.out" || fail "no kick order arrived"
wait "$tool" || fail "the participant ended with an error"
snapshot host_system_test_kicked
echo "PASS: logged in on port $port, relayed, kicked; screenshots in $out"
