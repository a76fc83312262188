#!/usr/bin/env bash
# Both real programs as a screen reader meets them, through the AT-SPI bus of a private
# session bus: every focusable control named, the address field one object, the option
# buttons radio buttons, the log's last line readable, and a line from another participant
# shown as a notification "Name: text" in both windows while the focus stays where it is.
# usage: a11y_system_test.sh CHATHOST CHATCLIENT PARTICIPANT OUTPUT_DIR
set -uo pipefail

chathost=$1
chatclient=$2
participant=$3
out=$4
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/chat_windows.sh"
x_need Xvfb xdotool dbus-launch
probe=(/usr/bin/python3 "$(dirname "$0")/a11y_probe.py")
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "SKIP: pyatspi is missing (apt-get install python3-pyatspi at-spi2-core dbus-x11)"
  exit "$X_SKIP"
fi

bus_pid=
a11y_cleanup() {
  x_cleanup
  [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null
}
trap a11y_cleanup EXIT

fail() {
  echo "FAIL: $*"
  x_snapshot "$out/a11y_system_test_failure"
  for log in "$work"/*.err "$work"/*.out; do echo "--- $log:"; cat "$log"; done
  exit 1
}

x_start 1290x750x24 || fail "Xvfb did not start"
eval "$(dbus-launch --sh-syntax)" || fail "no session bus"
bus_pid=$DBUS_SESSION_BUS_PID
export DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

port=$("$participant" --free-port)
[[ -n $port ]] || fail "no free port"

x_run "$work/chathost.err" env QT_QPA_PLATFORM=xcb "$chathost"
host=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"
type_into "$host" 135 70 "$port"
click "$host" 100 40
join_client Eva "#00c800" || fail "Eva could not join"

"${probe[@]}" tree Chat-Server >"$work/host-tree.out" 2>&1 || fail "the host's tree"
"${probe[@]}" tree Chat-Client >"$work/client-tree.out" 2>&1 || fail "the client's tree"
"${probe[@]}" address Chat-Client Server-IP 127.0.0.1 || fail "the address field"
for title in Chat-Server Chat-Client; do
  "${probe[@]}" radios "$title" "An alle" "An" || fail "the option buttons of $title"
  # Qt names a combo box by its chosen entry; its label says what it is.
  "${probe[@]}" labelled "$title" "combo box" "Empfänger" || fail "the recipients of $title"
done

# The focus stays in the client's input field, where it went after the join.
focus_before=$("${probe[@]}" focus Chat-Client)
listeners=()
[[ $focus_before == Nachricht ]] || fail "the client's focus is on '$focus_before'"
for title in Chat-Server Chat-Client; do
  "${probe[@]}" listen "$title" "Tool: Hallo vom Tool" "$work/ready-$title" 30 \
    >"$work/listen-$title.out" 2>&1 &
  x_track $!
  listeners+=($!)
done
for title in Chat-Server Chat-Client; do
  wait_for 150 test -e "$work/ready-$title" || fail "the listener of $title did not start"
done
"$participant" --port "$port" --name Tool --colour 255 --send "MESSAGE|Hallo vom Tool" \
  --until "BOOT|SERVER_CLOSE" --timeout 60 >"$work/participant.out" 2>"$work/participant.err" &
x_track $!
for pid in "${listeners[@]}"; do x_wait "$pid" || fail "a line was not announced"; done
"${probe[@]}" logline Chat-Client "Tool: Hallo vom Tool" || fail "the client's log"
"${probe[@]}" logline Chat-Server "Tool: Hallo vom Tool" || fail "the host's log"
focus_after=$("${probe[@]}" focus Chat-Client)
[[ $focus_after == "$focus_before" ]] || fail "the announcement moved the focus to '$focus_after'"
echo "PASS: named controls, one address object, radio buttons, the log's line, announcements"
