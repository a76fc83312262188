#!/usr/bin/env bash
# The Linux chathost with chatclient.exe under Wine: the Windows client joins a Linux host,
# writes to everybody, and shows what the Linux operator writes. (chathost.exe with the Linux
# chatclient is part of wine_programs_test.sh.) A raw participant watches the wire.
# usage: wine_interop_test.sh LINUX_CHATHOST CHATCLIENT_EXE PARTICIPANT X_CLOSE_WINDOW
#          OUTPUT_DIR      (DISPLAY and WINEPREFIX set up by run_wine_tests.sh)
set -uo pipefail

chathost=$1
client_exe=$2
participant=$3
close_window=$4
out=$5
here=$(dirname "$0")
source "$here/../system/x_session.sh"
source "$here/../system/chat_windows.sh"
source "$here/wine_session.sh"
x_display=$DISPLAY

fail() {
  echo "FAIL: $*"
  x_snapshot "$out/wine_interop_test_failure"
  echo "--- participant output:"; cat -v "$work/participant.out" 2>/dev/null
  for log in "$work"/*.err; do echo "--- $log:"; cat "$log"; done
  exit 1
}
has() { grep -qaF -- "$1" "$work/participant.out" 2>/dev/null; }

port=$("$participant" --free-port)
[[ -n $port ]] || fail "no free port"

# The Linux host opens its server: the port field (90, 60), then "Host" (20, 30).
QT_QPA_PLATFORM=xcb "$chathost" >/dev/null 2>"$work/chathost.err" &
x_track $!
host=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"
type_into "$host" 135 70 "$port"
click "$host" 100 40
"$participant" --port "$port" --name Tool --colour 255 --until "BOOT|SERVER_CLOSE" --timeout 90 \
  >"$work/participant.out" 2>"$work/participant.err" &
watcher=$!
x_track $watcher
wait_for 200 has "BOOT|CLIENT_NEW|Tool|127.0.0.1|255" || fail "the participant was not admitted"

# chatclient.exe joins as Cara and takes the colour the dialog opens on: for that name and no
# peer known, the palette's mint (100, 240, 170).
w_start "$client_exe" chatclient
client_pid=$w_pid
cara=$(x_window Chat-Client) || fail "the Chat-Client window did not appear"
w_frame "$cara" 640 350
wait_for 100 w_log_has "$cara" 400 100 "Hostname: " || fail "no start-up lines in the client's log"
w_type_into "$cara" 135 70 "$port"
w_click "$cara" 100 40
w_dialog "Join\.\.\." || fail "no name box"
xdotool type --delay 20 Cara
xdotool key Return
w_dialog "Color" || fail "no colour dialog"
xdotool key Return
wait_for 200 has "BOOT|CLIENT_NEW|Cara|" || fail "Cara did not join the Linux host"

# Cara writes to everybody; the Linux host relays it.
w_type_into "$cara" 300 330 "Hallo Linux, hier Windows"
xdotool key Return
wait_for 100 has "COLOR|11202660|Cara: Hallo Linux, hier Windows" || fail "Cara's line was not relayed"
wait_for 50 q_log_has "$host" 400 300 "Cara: Hallo Linux, hier Windows" ||
  fail "the Linux host's log lacks Cara's line"
# The Linux operator answers in the input row (80, 670); Cara's log shows it.
type_into "$host" 300 680 "Hallo Windows"
xdotool key Return
wait_for 100 has "Host: Hallo Windows" || fail "the operator's line did not go out"
wait_for 50 w_log_has "$cara" 400 100 "Host: Hallo Windows" || fail "Cara's log lacks the host"
x_snapshot "$out/wine_interop_test_chatted"

# Cara closes her window while joined and ends with 0; the operator closes the server.
"$close_window" "$cara" || fail "could not ask Cara's window to close"
x_wait "$client_pid" || fail "chatclient.exe ended with $?"
click "$host" 100 40
x_wait "$watcher" || fail "the participant was not told that the server closed"
echo "PASS: the Linux chathost and chatclient.exe chatted on port $port; screenshots in $out"
