#!/usr/bin/env bash
# The real chathost and two real chatclients in a real X server, driven by xdotool at the
# controls' coordinates: the operator opens the server, both participants join through the
# name box and the colour dialog, one writes to a raw-socket participant alone and the other
# to all. What reached that participant is checked: the clients' own address, no line for an
# empty Return; a join cancelled by Escape opens no connection, and a navy line is drawn
# readable in the log's pixels. Screenshots stay in the output folder.
# usage: chat_system_test.sh CHATHOST CHATCLIENT PARTICIPANT OUTPUT_DIR
set -uo pipefail

chathost=$1
chatclient=$2
participant=$3
out=$4
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/chat_windows.sh"
x_need Xvfb xdotool convert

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

# Connections on the chat port being opened or open (SYN_SENT, SYN_RECV, ESTABLISHED), as
# the kernel lists them: one that an earlier client's login closed may still be going away.
open_connections() {
  awk -v port="$(printf ':%04X' "$port")" \
    'NR > 1 && ($4 == "01" || $4 == "02" || $4 == "03") && ($2 ~ port "$" || $3 ~ port "$")' \
    /proc/net/tcp
}
connections() { open_connections | wc -l; }

# The contrast against black of the brightest blue pixel in an area of a picture, where
# blue is what Bob's navy turns into: WCAG's relative luminance, in awk.
blue_contrast() {
  convert "$1" -crop "$2" +repage -depth 8 txt:- | awk -F'[(),]+' '
    function lin(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
    NR > 1 {
      r = $3 + 0; g = $4 + 0; b = $5 + 0
      if (b < r + 40 || b < g + 40) next
      c = (0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b) + 0.05) / 0.05
      if (c > best) best = c
    }
    END { printf "%.2f\n", best + 0 }'
}

# The address a LAN peer would type: the first IPv4 address of an interface that is up and
# not loopback, or loopback on a machine without one.
own=$(hostname -I 2>/dev/null | tr ' ' '\n' | grep -m1 -E '^[0-9]+(\.[0-9]+){3}$')
own=${own:-127.0.0.1}

port=$("$participant" --free-port)
[[ -n $port ]] || fail "no free port"

# The host: the port field (90, 60), then "Host" (20, 30).
x_run "$work/chathost.err" env QT_QPA_PLATFORM=xcb "$chathost"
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
# Navy, nearly invisible on the black log unless it is drawn lighter.
join_client Bob "#000080" "$anna" || fail "Bob's client did not get through its boxes"
bob=$joined
# Both clients open at the same place; Bob's goes below Anna's.
xdotool windowmove "$bob" 641 390
wait_for 200 has "BOOT|CLIENT_NEW|Bob|" || fail "Bob did not join"
grep -qF "BOOT|CLIENT_NEW|Anna|$own|6316287" "$work/participant.out" ||
  fail "Anna's own address $own or her colour from the dialog did not arrive"
sleep 0.5  # Anna's client takes Bob's notice in
x_snapshot "$out/chat_system_test_joined"

# Anna to Tool alone: "An" (20, 220), Tab to the recipients, Down past "Host" to Tool, the
# line into the input field (80, 320 after the first resize) and Return.
click "$anna" 35 230
xdotool key Tab Down Down
type_into "$anna" 300 330 "$anna_line"
xdotool key Return
wait_for 100 has "COLOR|6316287|Anna-Personal: $anna_line" ||
  fail "Anna's personal line did not reach the participant"

# Bob to all with the Send button (10, 320).
type_into "$bob" 300 330 "$bob_line"
click "$bob" 40 330
wait_for 100 has "COLOR|8388608|Bob: $bob_line" ||
  fail "Bob's public line did not reach the participant in Bob's chosen colour"
sleep 0.5  # every window shows the lines
x_snapshot "$out/chat_system_test_chatted"
# Anna's log (200, 10, 430 x 300) draws Bob's navy lines at a readable contrast.
import -display "$x_display" -window "$anna" "$work/anna.png" 2>/dev/null ||
  fail "no picture of Anna's window"
contrast=$(blue_contrast "$work/anna.png" 430x300+200+10)
awk -v c="$contrast" 'BEGIN { exit !(c >= 4.5) }' ||
  fail "Bob's navy is drawn at a contrast of $contrast:1 on the black log, below 4.5:1"

# Return on Anna's empty input field sends nothing; her next line is the next on the wire.
click "$anna" 300 330
xdotool key Return
type_into "$anna" 300 330 "Marke"
xdotool key Return
wait_for 100 has "Anna-Personal: Marke" || fail "Anna's line after the empty Return did not arrive"
if grep -qE 'Anna(-Personal)?: ?(COLOR|$)' "$work/participant.out"; then
  fail "an empty Return sent a line"
fi

# A third client whose join is cancelled by Escape in the name box: no colour dialog, no
# connection.
before=$(connections)
x_run "$work/chatclient-Escape.err" env QT_QPA_PLATFORM=xcb "$chatclient"
cancelled=$(x_window Chat-Client "$anna" "$bob") || fail "the third client did not appear"
type_into "$cancelled" 135 70 "$port"
click "$cancelled" 100 40
focus_dialog "Join\.\.\." || fail "no name box in the third client"
xdotool key Escape
sleep 1
xdotool search --onlyvisible --name "^Farbauswahl\$" >/dev/null 2>&1 &&
  fail "Escape in the name box went on to the colour dialog"
[[ $(connections) == "$before" ]] ||
  fail "Escape in the name box opened a connection ($before before, now: $(open_connections))"
x_snapshot "$out/chat_system_test_cancelled"

# The operator closes the server ("Close Server", 20, 30): the participant is sent home.
click "$host" 100 40
x_wait "$watcher" || fail "the participant was not told that the server closed"
x_snapshot "$out/chat_system_test_closed"
echo "PASS: host and two clients on port $port from $own; personal and public lines relayed;" \
  "navy drawn at $contrast:1; empty Return and Escape sent nothing; screenshots in $out"
