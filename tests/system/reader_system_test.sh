#!/usr/bin/env bash
# The real chathost in a real X server as a reader uses its log: 60 lines, the reader scrolls
# up, 200 more lines arrive; the lines at the top of the view must stay the same pixels. Then
# Ctrl+S and the file dialog: the saved file holds every line.
# usage: reader_system_test.sh CHATHOST PARTICIPANT OUTPUT_DIR
set -uo pipefail

chathost=$1
participant=$2
out=$3
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/chat_windows.sh"
x_need Xvfb xdotool import compare

fail() {
  echo "FAIL: $*"
  x_snapshot "$out/reader_system_test_failure"
  for log in "$work"/*.err; do [[ -s $log ]] && { echo "--- $log:"; cat "$log"; }; done
  exit 1
}

# The top of the host's log (at 200, 10, inside its frame): what the reader is reading.
log_top() {
  import -display "$x_display" -window "$host" -depth 8 "ppm:$work/shot.ppm" 2>/dev/null &&
    convert "$work/shot.ppm" -crop 400x150+203+13 +repage "$1"
}

x_start 1000x750x24 || fail "Xvfb did not start"
port=$("$participant" --free-port)
[[ -n $port ]] || fail "no free port"

x_run "$work/chathost.err" env QT_QPA_PLATFORM=xcb "$chathost"
host=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"
type_into "$host" 135 70 "$port"
click "$host" 100 40

first=()
for i in $(seq -w 1 60); do first+=(--send "MESSAGE|Zeile $i"); done
"$participant" --port "$port" --name Erste --colour 255 "${first[@]}" --timeout 60 \
  >"$work/first.out" 2>"$work/first.err" || fail "the first lines were not sent"

# The reader scrolls up a few steps with the wheel over the log.
xdotool windowfocus --sync "$host"
xdotool mousemove --window "$host" 400 300
for _ in 1 2 3 4 5; do xdotool click 4; done
sleep 0.5
log_top "$work/before.png" || fail "no picture of the log"

more=()
for i in $(seq -w 1 200); do more+=(--send "MESSAGE|Weitere $i"); done
"$participant" --port "$port" --name Zweite --colour 65280 "${more[@]}" --timeout 120 \
  >"$work/more.out" 2>"$work/more.err" || fail "the 200 lines were not sent"
sleep 0.5
log_top "$work/after.png" || fail "no picture of the log"
changed=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1)
[[ $changed == 0 ]] || fail "the view moved while lines arrived ($changed pixels changed)"
x_snapshot "$out/reader_system_test_scrolled"

# Ctrl+S: the German file dialog; the file name field takes the path.
saved=$work/protokoll.txt
xdotool windowfocus --sync "$host"
xdotool key --clearmodifiers ctrl+s
focus_dialog "Protokoll speichern" || fail "no save dialog"
sleep 0.3
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$saved"
xdotool key Return
wait_for 100 test -s "$saved" || fail "the log was not saved"
for i in $(seq -w 1 60); do grep -qE "^\[[0-9:]{8}\]: Erste: Zeile $i\$" "$saved" || fail "line $i missing"; done
for i in $(seq -w 1 200); do grep -qE "^\[[0-9:]{8}\]: Zweite: Weitere $i\$" "$saved" || fail "line $i of 200 missing"; done
echo "PASS: the reader's place stayed while 200 lines came; $(wc -l <"$saved") lines saved"
