#!/usr/bin/env bash
# The real programs on two test hosts of their own: network namespaces joined by a veth pair,
# with 10.77.0.1 and 10.77.0.2 inside them alone. The host opens its server in one; the
# client in the other presses "Suchen", takes the host from the list by keyboard and joins
# without an address typed. Needs root and `ip netns`; skipped without them.
# usage: find_host_system_test.sh CHATHOST CHATCLIENT OUTPUT_DIR
set -uo pipefail

chathost=$1
chatclient=$2
out=$3
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/chat_windows.sh"
source "$(dirname "$0")/netns_pair.sh"
x_need Xvfb xdotool ip ss

if ((EUID != 0)); then
  echo "SKIP: network namespaces need root"
  exit "$X_SKIP"
fi

# Names of this run's own, so that runs side by side never meet.
ns_host=chatfind-h-$$
ns_client=chatfind-c-$$
link=cfh$$

ns_cleanup() {
  x_cleanup
  netns_pair_remove
}
trap ns_cleanup EXIT

fail() {
  echo "FAIL: $*"
  x_snapshot "$out/find_host_system_test_failure"
  for log in "$work"/*.err; do echo "--- $log:"; cat "$log"; done
  exit 1
}

netns_pair_make "$ns_host" "$ns_client" "$link" 10.77.0.1 10.77.0.2
case $? in
  0) ;;
  1) echo "SKIP: no network namespaces here (ip netns add failed)"; exit "$X_SKIP" ;;
  *) fail "the namespaces and their veth pair" ;;
esac

x_start 1290x750x24 || fail "Xvfb did not start"
port=6666  # the preset: nobody else is on the namespaces' ports

# ip and env exec the program, so the window still belongs to the started process.
x_run "$work/chathost.err" ip netns exec "$ns_host" env QT_QPA_PLATFORM=xcb "$chathost"
host=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"
click "$host" 100 40
established() {
  ip netns exec "$ns_host" ss -Htn state established "( sport = :$port )" | grep -q 10.77.0.2
}
listening() { ip netns exec "$ns_host" ss -Hlun "( sport = :$port )" | grep -q .; }
wait_for 100 listening || fail "the host has no datagram socket on its port"

x_run "$work/chatclient.err" ip netns exec "$ns_client" env QT_QPA_PLATFORM=xcb "$chatclient"
client=$(x_window Chat-Client) || fail "the Chat-Client window did not appear"
# "Suchen" (130, 120), which keeps the focus; Tab to the list of the hosts found and Down to
# its first entry, which fills the address and the port; then "Join" (20, 30) and the boxes.
# An answer not yet in leaves the preset 127.0.0.1, whose join fails: then once more.
joined=
for attempt in 1 2 3; do
  click "$client" 155 130
  sleep 0.5
  xdotool key Tab Down
  ((attempt == 1)) && x_snapshot "$out/find_host_system_test_found" "$client"
  click "$client" 100 40
  focus_dialog "Join\.\.\." || fail "no name box"
  xdotool key ctrl+a
  xdotool type --delay 20 "Eva"
  xdotool key Return
  focus_dialog "Farbauswahl" || fail "no colour chooser"
  xdotool key Return
  if wait_for 50 established; then
    joined=yes
    break
  fi
done
[[ -n $joined ]] || fail "the client did not find and join the host at 10.77.0.1"
x_snapshot "$out/find_host_system_test_joined" "$client"
echo "PASS: the client found the host in the other namespace and joined it"
