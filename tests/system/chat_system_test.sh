#!/usr/bin/env bash
# The real chathost and two real chatclients in a real X server, driven by xdotool at the
# controls' coordinates: the operator opens the server, both participants join through the
# name box and the colour dialog, one writes to a raw-socket participant alone and the other
# to all. What reached that participant is checked; screenshots stay in the output folder.
# usage: chat_system_test.sh CHATHOST CHATCLIENT PARTICIPANT OUTPUT_DIR
set -uo pipefail

chathost=$1
chatclient=$2
participant=$3
out=$4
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
  snapshot chat_system_test_failure
  echo "--- participant output:"; cat "$work/participant.out" 2>/dev/null
  echo "--- participant errors:"; cat "$work/participant.err" 2>/dev/null
  for log in "$work"/*.err; do echo "--- $log:"; cat "$log"; done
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

snapshot() {
  if command -v import >/dev/null; then
    import -window root "$out/$1.png" 2>/dev/null
  elif command -v xwd >/dev/null; then
    xwd -root -silent -out "$out/$1.xwd"
  fi
}

# A display nobody uses, away from the numbers the host's system test looks at first. A lock
# whose server is gone (a run that was killed) does not count: Xvfb takes such a number over.
display_free() {
  local lock=/tmp/.X$1-lock pid
  [[ -e $lock ]] || { [[ ! -e /tmp/.X11-unix/X$1 ]]; return; }
  pid=$(tr -d ' \n' <"$lock" 2>/dev/null)
  [[ -n $pid ]] && ! kill -0 "$pid" 2>/dev/null
}
display=
for n in $(seq 141 199); do
  if display_free "$n"; then
    display=$n
    break
  fi
done
[[ -n $display ]] || fail "no free X display"
# Room for the host (640 x 700 at 0, 0) and the two clients stacked beside it.
Xvfb ":$display" -screen 0 1290x750x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
wait_for 100 test -e "/tmp/.X11-unix/X$display" || fail "Xvfb did not start"

# Clicks at a point of a window's inner area (the control tables' coordinates), giving the
# window the keyboard first: there is no window manager to do it.
click() {
  xdotool windowfocus --sync "$1"
  xdotool mousemove --window "$1" "$2" "$3" click 1
}
# Replaces the text of the edit field under the point.
type_into() {
  click "$1" "$2" "$3"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$4"
}
# The first window with exactly this title that is not in the list after it.
new_window() {
  local title=$1
  shift
  local id
  for id in $(xdotool search --name "^$title\$" 2>/dev/null); do
    [[ " $* " == *" $id "* ]] || { echo "$id"; return 0; }
  done
  return 1
}
# Gives the keyboard to a dialog once it shows.
focus_dialog() {
  local id
  wait_for 100 new_window "$1" >/dev/null || return 1
  id=$(new_window "$1")
  xdotool windowfocus --sync "$id"
}
has() { grep -qF -- "$1" "$work/participant.out"; }

port=$("$participant" --free-port)
[[ -n $port ]] || fail "no free port"

# The host: the port field (90, 60), then "Host" (20, 30).
QT_QPA_PLATFORM=xcb "$chathost" >/dev/null 2>"$work/chathost.err" &
pids+=($!)
wait_for 200 new_window Chat-Server >/dev/null || fail "the Chat-Server window did not appear"
host=$(new_window Chat-Server)
type_into "$host" 135 70 "$port"
click "$host" 100 40

# The participant that watches: logged in before the two clients.
bob_line="Hallo an alle"
anna_line="Psst, nur fuer Tool"
"$participant" --port "$port" --name Tool --colour 255 --until "BOOT|SERVER_CLOSE" --timeout 90 \
  >"$work/participant.out" 2>"$work/participant.err" &
watcher=$!
pids+=($watcher)
wait_for 200 has "BOOT|CLIENT_NEW|Tool|127.0.0.1|255" || fail "the participant was not admitted"

# Starts a client and joins it under a name, with a colour typed into the colour dialog's
# HTML field; leaves the client's window in `joined`. Runs in this shell, so that the
# client is one of ours to end.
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

join_client Anna "#ff6060" "" || fail "Anna's client did not get through its boxes"
anna=$joined
wait_for 200 has "BOOT|CLIENT_NEW|Anna|" || fail "Anna did not join"
join_client Bob "#60ff60" "$anna" || fail "Bob's client did not get through its boxes"
bob=$joined
# Both clients open at the same place; Bob's goes below Anna's.
xdotool windowmove "$bob" 641 390
wait_for 200 has "BOOT|CLIENT_NEW|Bob|" || fail "Bob did not join"
grep -q "BOOT|CLIENT_NEW|Anna|127.0.0.1|6316287" "$work/participant.out" ||
  fail "Anna's colour from the dialog did not arrive"
sleep 0.5  # Anna's client takes Bob's notice in
snapshot chat_system_test_joined

# Anna to Tool alone: "An" (20, 190), Tab to the recipients, Down past "Host" to Tool, the
# line into the input field (80, 320 after the first resize) and Return.
click "$anna" 35 200
xdotool key Tab Down Down
type_into "$anna" 300 330 "$anna_line"
xdotool key Return
wait_for 100 has "COLOR|6316287|Anna-Personal: $anna_line" ||
  fail "Anna's personal line did not reach the participant"

# Bob to all with the Send button (10, 320).
type_into "$bob" 300 330 "$bob_line"
click "$bob" 40 330
wait_for 100 has "COLOR|6356832|Bob: $bob_line" ||
  fail "Bob's public line did not reach the participant in Bob's colour"
sleep 0.5  # every window shows the lines
snapshot chat_system_test_chatted

# The operator closes the server ("Close Server", 20, 30): the participant is sent home.
click "$host" 100 40
wait "$watcher" || fail "the participant was not told that the server closed"
snapshot chat_system_test_closed
echo "PASS: host and two clients on port $port; personal and public lines relayed; screenshots in $out"
