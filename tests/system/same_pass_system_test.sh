#!/usr/bin/env bash
# The real chathost and three real chatclients in a real X server: after the joins, ten
# rounds in which the operator and the three participants press Return within a few ms of
# each other. Every line must arrive whole and apart: at a raw participant that reads as the
# client does (one message a line), and in every window's log, read from its pixels (the
# round's four lines are the log's last four text rows, one in each writer's colour, all of
# one width). Screenshots stay in the output folder.
# usage: same_pass_system_test.sh CHATHOST CHATCLIENT PARTICIPANT LOG_ROWS OUTPUT_DIR
set -uo pipefail

chathost=$1
chatclient=$2
participant=$3
log_rows=$4
out=$5
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/chat_windows.sh"
x_need Xvfb xdotool import

rounds=10
# Four-letter names and texts of one length: every chat line has the same width in the
# log's fixed-pitch font, and a joined or cut one does not.
declare -A html=([Host]="#f0c814" [Anna]="#ff6060" [Bert]="#80ff80" [Cleo]="#4090ff")
writers=(Host Anna Bert Cleo)
declare -A window

fail() {
  echo "FAIL: $*"
  x_snapshot "$out/same_pass_system_test_failure"
  echo "--- participant output (tail):"; tail -n 60 "$work/participant.out" 2>/dev/null
  echo "--- participant errors:"; cat "$work/participant.err" 2>/dev/null
  for log in "$work"/*.err; do [[ -s $log ]] && { echo "--- $log:"; cat "$log"; }; done
  exit 1
}

# The ColourNumber of "#rrggbb": red + 256 green + 65536 blue.
colour_number() {
  local h=${1#\#}
  echo $((16#${h:0:2} + 256 * 16#${h:2:2} + 65536 * 16#${h:4:2}))
}
text_of() { printf "Runde %02d" "$1"; }
message_of() { echo "COLOR|$(colour_number "${html[$1]}")|$1: $(text_of "$2")"; }
# How often the participant printed the message as a whole message of its own.
times_heard() { grep -cxF -- "<< $1" "$work/participant.out"; }
heard_round() {
  local who
  for who in "${writers[@]}"; do
    [[ $(times_heard "$(message_of "$who" "$1")") -ge 1 ]] || return 1
  done
}

# Whether the log of `who` ends in the four lines of round $2: its last four text rows in the
# four writers' colours, all of one width. The rows go to $work/rows-$who.
log_shows_round() {
  local who=$1 id=${window[$1]} w h
  read -r w h < <(xdotool getwindowgeometry --shell "$id" | awk -F= '
    /^WIDTH/ { w = $2 } /^HEIGHT/ { h = $2 } END { print w, h }')
  import -display "$x_display" -window "$id" -depth 8 "ppm:$work/shot-$who.ppm" 2>/dev/null || return 1
  local names=()
  for n in "${writers[@]}"; do names+=("$n=${html[$n]#\#}"); done
  # The log at (200, 10), the window's width - 210 by its height - 50 (the resize rule):
  # inside its frame, left of its vertical and above its horizontal scroll bar.
  "$log_rows" "$work/shot-$who.ppm" 203 13 $((w - 236)) $((h - 50 - 24)) "${names[@]}" \
    >"$work/rows-$who" || return 1
  tail -n 4 "$work/rows-$who" | awk '
    { seen[$1]++; width[NR] = $3 - $2 }
    END {
      if (NR != 4 || !seen["Host"] || !seen["Anna"] || !seen["Bert"] || !seen["Cleo"]) exit 1
      for (i = 2; i <= 4; i++) if (width[i] - width[1] > 2 || width[1] - width[i] > 2) exit 1
    }'
}

# Room for the host (640 x 700 at 0, 0) and the three clients beside it.
x_start 1930x750x24 || fail "Xvfb did not start"

port=$("$participant" --free-port)
[[ -n $port ]] || fail "no free port"

x_run "$work/chathost.err" env QT_QPA_PLATFORM=xcb "$chathost"
window[Host]=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"
# The port field (90, 60), then "Host" (20, 30).
type_into "${window[Host]}" 135 70 "$port"
click "${window[Host]}" 100 40

"$participant" --split --port "$port" --name Tool --colour 255 --until "BOOT|SERVER_CLOSE" \
  --timeout 150 >"$work/participant.out" 2>"$work/participant.err" &
watcher=$!
x_track $watcher
wait_for 200 grep -qF "BOOT|CLIENT_NEW|Tool|127.0.0.1|255" "$work/participant.out" ||
  fail "the participant was not admitted"

known=()
declare -A place=([Anna]="641 0" [Bert]="641 390" [Cleo]="1282 0")
for who in Anna Bert Cleo; do
  join_client "$who" "${html[$who]}" "${known[@]}" || fail "$who's client did not get through its boxes"
  window[$who]=$joined
  known+=("$joined")
  # shellcheck disable=SC2086
  xdotool windowmove "$joined" ${place[$who]}
  wait_for 200 grep -qF "BOOT|CLIENT_NEW|$who|" "$work/participant.out" || fail "$who did not join"
done
x_snapshot "$out/same_pass_system_test_joined"

for ((r = 1; r <= rounds; r++)); do
  # Every text typed first: the host's input field is at (80, 670), a client's at (80, 320).
  type_into "${window[Host]}" 300 680 "$(text_of $r)"
  for who in Anna Bert Cleo; do type_into "${window[$who]}" 300 330 "$(text_of $r)"; done
  # Then the four Return presses in one xdotool run, each window given the keyboard first.
  presses=()
  for who in "${writers[@]}"; do presses+=(windowfocus "${window[$who]}" key --delay 0 Return); done
  start=$(date +%s%N)
  xdotool "${presses[@]}"
  echo "round $r: four presses within $((($(date +%s%N) - start) / 1000000)) ms"
  wait_for 100 heard_round $r || fail "round $r: the participant did not get all four lines whole"
  for who in "${writers[@]}"; do
    wait_for 30 log_shows_round "$who" $r ||
      fail "round $r: $who's log does not end in the round's four lines; its rows: $(cat "$work/rows-$who")"
  done
  cp "$work"/rows-* "$out/" 2>/dev/null
  echo "round $r: every line whole at the participant and in every log"
done
x_snapshot "$out/same_pass_system_test_rounds"

# Nothing joined, cut or twice: every chat line the participant got is one of the rounds'.
lines=$(grep -c '^<< COLOR|' "$work/participant.out")
((lines == 4 * rounds)) || fail "the participant got $lines chat messages, not $((4 * rounds))"
for ((r = 1; r <= rounds; r++)); do
  for who in "${writers[@]}"; do
    [[ $(times_heard "$(message_of "$who" $r)") -eq 1 ]] || fail "round $r: $who's line not once"
  done
done

# The operator closes the server ("Close Server", 20, 30): the participant is sent home.
click "${window[Host]}" 100 40
x_wait "$watcher" || fail "the participant was not told that the server closed"
echo "PASS: host and three clients on port $port, $rounds rounds written in the same pass;" \
  "all $lines lines whole everywhere; screenshots in $out"
