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
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/chat_windows.sh"
x_need Xvfb xdotool

fail() {
  echo "FAIL: $*"
  x_snapshot "$out/chat_system_test_failure"
  echo "--- participant output:"; cat "$work/participant.out" 2>/dev/null
  echo "--- participant errors:"; cat "$work/participant.err" 2>/dev/null
  for log in "$work"/*.err; do echo "--- $log:"; cat "$log"; done
  exit 1
}

# Room for the host (640 x 700 at 0, 0) and the two clients stacked beside it.
x_start 1290x750x24 || fail "Xvfb did not start"

has() { grep -qF -- "$1" "$work/participant.out"; }

port=$("$participant" --free-port)
[[ -n $port ]] || fail "no free port"

# The host: the port field (90, 60), then "Host" (20, 30).
QT_QPA_PLATFORM=xcb "$chathost" >/dev/null 2>"$work/chathost.err" &
x_track $!
host=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"
type_into "$host" 135 70 "$port"
click "$host" 100 40

# The participant that watches: logged in before the two clients.
bob_line="Hallo an alle"
anna_line="Psst, nur fuer Tool"
"$participant" --port "$port" --name Tool --colour 255 --until "BOOT|SERVER_CLOSE" --timeout 90 \
  >"$work/participant.out" 2>"$work/participant.err" &
watcher=$!
x_track $watcher
wait_for 200 has "BOOT|CLIENT_NEW|Tool|127.0.0.1|255" || fail "the participant was not admitted"

join_client Anna "#ff6060" || fail "Anna's client did not get through its boxes"
anna=$joined
wait_for 200 has "BOOT|CLIENT_NEW|Anna|" || fail "Anna did not join"
join_client Bob "#60ff60" "$anna" || fail "Bob's client did not get through its boxes"
bob=$joined
# Both clients open at the same place; Bob's goes below Anna's.
xdotool windowmove "$bob" 641 390
wait_for 200 has "BOOT|CLIENT_NEW|Bob|" || fail "Bob did not join"
# The address is whatever the client found for itself: 0.0.0.0 where its name resolves to none.
grep -qE '^<< BOOT\|CLIENT_NEW\|Anna\|[0-9.]+\|6316287([^0-9]|$)' "$work/participant.out" ||
  fail "Anna's colour from the dialog did not arrive"
sleep 0.5  # Anna's client takes Bob's notice in
x_snapshot "$out/chat_system_test_joined"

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
x_snapshot "$out/chat_system_test_chatted"

# The operator closes the server ("Close Server", 20, 30): the participant is sent home.
click "$host" 100 40
x_wait "$watcher" || fail "the participant was not told that the server closed"
x_snapshot "$out/chat_system_test_closed"
echo "PASS: host and two clients on port $port; personal and public lines relayed; screenshots in $out"
