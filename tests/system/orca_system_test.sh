#!/usr/bin/env bash
# The screen reader Orca itself, on a private session bus, with no speech server: what it
# would say stands in its debug log. A line from another participant is spoken as
# "Tool: Hallo vom Tool" while the focus stays in the client's input field.
# usage: orca_system_test.sh CHATHOST CHATCLIENT PARTICIPANT OUTPUT_DIR
set -uo pipefail

chathost=$1
chatclient=$2
participant=$3
out=$4
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/chat_windows.sh"
x_need Xvfb xdotool dbus-launch orca
probe=(/usr/bin/python3 "$(dirname "$0")/a11y_probe.py")
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "SKIP: pyatspi is missing (apt-get install python3-pyatspi at-spi2-core dbus-x11)"
  exit "$X_SKIP"
fi

bus_pid=
orca_cleanup() {
  x_cleanup
  [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null
}
trap orca_cleanup EXIT

spoken=$work/orca.log
fail() {
  echo "FAIL: $*"
  x_snapshot "$out/orca_system_test_failure"
  echo "--- what Orca said:"; grep -a "SPEECH OUTPUT" "$spoken" 2>/dev/null | tail -20
  for log in "$work"/*.err; do echo "--- $log:"; cat "$log"; done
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

# Joined before Orca starts: Qt hands each key to the reader and waits for its answer, which
# slows typed text past what the dialogs' waits allow.
join_client Eva "#00c800" || fail "Eva could not join"
in_input() { [[ $("${probe[@]}" focus Chat-Client) == Nachricht ]]; }
wait_for 100 in_input || fail "the focus is not in the client's input field"

mkdir -p "$work/prefs"
HOME=$work orca --replace -u "$work/prefs" --debug-file="$spoken" >/dev/null 2>"$work/orca.err" &
x_track $!
wait_for 150 grep -aqs "SPEECH OUTPUT: 'Screen reader on" "$spoken" || fail "Orca did not start"
xdotool windowfocus --sync "$joined"
wait_for 100 grep -aq "SPEECH OUTPUT: 'Chat-Client" "$spoken" || fail "Orca did not see the client"

"$participant" --port "$port" --name Tool --colour 255 --send "MESSAGE|Hallo vom Tool" \
  --until "BOOT|SERVER_CLOSE" --timeout 60 >"$work/participant.out" 2>"$work/participant.err" &
x_track $!
wait_for 200 grep -aq "SPEECH OUTPUT: '.*Tool: Hallo vom Tool" "$spoken" ||
  fail "Orca did not speak the arriving line"
in_input || fail "the announcement moved the focus"
grep -a "SPEECH OUTPUT: '.*Tool: Hallo vom Tool" "$spoken" | head -2
echo "shown by: $(grep -a "Dequeued object:state-changed:showing \[notification" "$spoken" |
  sed 's/.*from \[application | \(.*\)\]$/\1/' | sort -u | tr '\n' ' ')"
echo "PASS: Orca spoke the arriving line with the focus in the input field"
