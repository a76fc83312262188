#!/usr/bin/env bash
# The real client comes back by itself: the real host ends (its process killed, so the
# client loses the connection) and is started again on the same port, and the client is in
# its room again within 40 s, under the same name, without a box. A participant that joins
# afterwards is introduced to it.
# usage: rejoin_system_test.sh CHATHOST CHATCLIENT PARTICIPANT OUTPUT_DIR
set -uo pipefail

chathost=$1
chatclient=$2
participant=$3
out=$4
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/chat_windows.sh"
x_need Xvfb xdotool ss

fail() {
  echo "FAIL: $*"
  x_snapshot "$out/rejoin_system_test_failure"
  echo "--- participant output:"; cat "$work/participant.out" 2>/dev/null
  for log in "$work"/*.err; do echo "--- $log:"; cat "$log"; done
  exit 1
}

x_start 1290x750x24 || fail "Xvfb did not start"
port=$("$participant" --free-port)
[[ -n $port ]] || fail "no free port"
joined_host() { ss -Htn state established "( dport = :$port )" | grep -q .; }

open_host() {
  x_run "$work/chathost-$1.err" env QT_QPA_PLATFORM=xcb "$chathost"
  host_pid=$x_last_pid
  host=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"
  type_into "$host" 135 70 "$port"
  click "$host" 100 40
}

open_host first
join_client Eva "#00c800" || fail "Eva could not join"
wait_for 100 joined_host || fail "Eva did not join the first host"

# The host ends without a word; the client's tries begin.
x_stop "$host_pid"
wait_for 100 eval '! joined_host' || fail "the connection outlived the host"
start=$SECONDS
open_host second
wait_for 400 joined_host || fail "the client was not back within 40 s"
echo "back after $((SECONDS - start)) s"
"$participant" --port "$port" --name Tool --colour 255 --until "CLIENT_NEW|Eva|" --timeout 30 \
  >"$work/participant.out" 2>"$work/participant.err" || fail "Eva is not in the new room"
x_snapshot "$out/rejoin_system_test_back"
echo "PASS: the client came back to the host started again, under its name"
