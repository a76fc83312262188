#!/usr/bin/env bash
# chatclient.exe under Wine finds a Linux chathost and comes back to it: two network
# namespaces of the test's own on a veth pair (10.78.0.1 and 10.78.0.2 inside them alone),
# the Linux host in one, the Windows client in the other. The client presses "Suchen", takes
# the host from the list by keyboard and joins without an address typed; the host is then
# killed and started again, and the client is back within 40 s. Needs root and `ip netns`;
# skipped without them.
# usage: wine_find_test.sh LINUX_CHATHOST CHATCLIENT_EXE OUTPUT_DIR
#          (DISPLAY and WINEPREFIX set up by run_wine_tests.sh)
set -uo pipefail

chathost=$1
client_exe=$2
out=$3
here=$(dirname "$0")
source "$here/../system/x_session.sh"
source "$here/../system/chat_windows.sh"
source "$here/wine_session.sh"
source "$here/../system/netns_pair.sh"
x_display=$DISPLAY

if ((EUID != 0)) || ! command -v ip >/dev/null; then
  echo "SKIP: network namespaces need root and ip"
  exit 0
fi
ns_host=winefind-h-$$
ns_client=winefind-c-$$
link=wfh$$
ns_cleanup() {
  x_cleanup
  # The prefix's server of the client's namespace goes with it.
  wineserver -k 2>/dev/null
  netns_pair_remove
}
trap ns_cleanup EXIT

fail() {
  echo "FAIL: $*"
  x_snapshot "$out/wine_find_test_failure"
  for log in "$work"/*.err; do echo "--- $log:"; cat "$log"; done
  exit 1
}

netns_pair_make "$ns_host" "$ns_client" "$link" 10.78.0.1 10.78.0.2
case $? in
  0) ;;
  1) echo "SKIP: no network namespaces here (ip netns add failed)"; exit 0 ;;
  *) fail "the namespaces and their veth pair" ;;
esac

port=6666  # the preset: nobody else is on the namespaces' ports
joined() {
  ip netns exec "$ns_host" ss -Htn state established "( sport = :$port )" | grep -q 10.78.0.2
}
open_host() {
  x_run "$work/chathost-$1.err" ip netns exec "$ns_host" env QT_QPA_PLATFORM=xcb "$chathost"
  host_pid=$x_last_pid
  host=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"
  click "$host" 100 40
}
open_host first

# The Windows client in the other namespace. Wine lists the interfaces in its services,
# which the prefix's server starts: that server is started again there first.
wineserver -k 2>/dev/null
wineserver -w
ip netns exec "$ns_client" wineserver -p || fail "no Wine server in the client's namespace"
ip netns exec "$ns_client" wine wineboot >/dev/null 2>&1
ip netns exec "$ns_client" wine reg delete 'HKCU\Software\chatclient' /f >/dev/null 2>&1
ip netns exec "$ns_client" wine "$client_exe" >/dev/null 2>"$work/chatclient.err" &
x_track $!
cara=$(x_window Chat-Client) || fail "the Chat-Client window did not appear"
w_frame "$cara" 640 350
wait_for 100 w_log_has "$cara" 400 100 "Hostname: " || fail "no start-up lines in the client's log"

# "Suchen" (130, 120), which keeps the focus; Tab to the list of the hosts found and Down to
# its first entry, which fills the address and the port; then "Join" (20, 30) and the boxes.
# An answer not yet in leaves the preset 127.0.0.1, whose join fails: then once more.
found=
for attempt in 1 2 3; do
  w_click "$cara" 155 130
  sleep 0.5
  xdotool key Tab Down
  w_click "$cara" 100 40
  w_dialog "Join\.\.\." || fail "no name box"
  xdotool type --delay 20 Cara
  xdotool key Return
  w_dialog "Color" || fail "no colour dialog"
  xdotool key Return
  if wait_for 50 joined; then
    found=yes
    break
  fi
done
[[ -n $found ]] || fail "chatclient.exe did not find and join the host at 10.78.0.1"
x_snapshot "$out/wine_find_test_joined"

# The host ends without a word and is started again; the client comes back by itself.
x_stop "$host_pid"
wait_for 100 eval '! joined' || fail "the connection outlived the host"
open_host second
wait_for 400 joined || fail "chatclient.exe was not back within 40 s"
wait_for 50 w_log_has "$cara" 400 100 "Verbinde erneut ..." || fail "the client's log lacks its try"
x_snapshot "$out/wine_find_test_back"
echo "PASS: chatclient.exe found the Linux chathost by Suchen and came back to it; screenshots in $out"
