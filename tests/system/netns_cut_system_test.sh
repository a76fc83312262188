#!/usr/bin/env bash
# The real chathost and a real chatclient, each in a network namespace of its own joined by a
# veth pair, and the link between them cut for 40 s by nftables rules that drop every packet:
# nobody closes anything, yet both sides notice by themselves. The host logs the participant
# lost, the client shows that its connection broke. Root only: the namespaces and their 10.x
# addresses are made here and removed on every exit. Screenshots stay in the output folder.
# usage: netns_cut_system_test.sh CHATHOST CHATCLIENT OUTPUT_DIR
set -uo pipefail

chathost=$1
chatclient=$2
out=$3

skip() {
  echo "SKIP: $*"
  exit 77
}
[[ $(id -u) == 0 ]] || skip "network namespaces need root"
command -v ip >/dev/null && ip netns list >/dev/null 2>&1 || skip "no ip netns (iproute2)"
command -v nft >/dev/null || skip "nft is not installed (apt-get install nftables)"

source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/chat_windows.sh"
source "$(dirname "$0")/netns_pair.sh"
x_need Xvfb xdotool

# Names of this run alone, short enough for an interface name (15 characters).
tag=ct$$
host_ns=${tag}h
client_ns=${tag}c
net=10.$((100 + $$ % 100)).$(($$ / 100 % 250))
host_address=$net.1
client_address=$net.2
port=6666
cut_seconds=40
# Keepalive finds a silent link after 10 s idle and 3 probes 5 s apart: 25 s, some slack.
notice_tenths=400

cleanup() {
  x_cleanup
  netns_pair_remove
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  x_snapshot "$out/netns_cut_system_test_failure"
  for log in "$work"/*.err; do echo "--- $log:"; cat "$log"; done
  exit 1
}

in_host() { ip netns exec "$host_ns" "$@"; }
in_client() { ip netns exec "$client_ns" "$@"; }

netns_pair_make "$host_ns" "$client_ns" "$tag" "$host_address" "$client_address"
case $? in
  0) ;;
  1) skip "cannot make a network namespace here" ;;
  *) fail "no veth pair" ;;
esac
link_up() { ip -n "$1" -br link show "$2" | grep -qw UP; }
wait_for 50 link_up "$host_ns" "${tag}h" || fail "the pair did not come up"
wait_for 50 link_up "$client_ns" "${tag}c" || fail "the pair did not come up"

# Established chat connections a namespace's kernel lists.
established() {
  ip netns exec "$1" ss -Htn state established "( sport = :$port or dport = :$port )" | wc -l
}
connected_in() { (($(established "$1") >= 1)); }
both_let_go() {
  (($(established "$host_ns") == 0 && $(established "$client_ns") == 0))
}

x_start 1290x750x24 || fail "Xvfb did not start"

# The host opens its server: the port field (90, 60), then "Host" (20, 30).
x_run "$work/chathost.err" ip netns exec "$host_ns" env QT_QPA_PLATFORM=xcb "$chathost"
host=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"
type_into "$host" 135 70 "$port"
click "$host" 100 40
wait_for 100 in_host ss -Htln "( sport = :$port )" | grep -q . || fail "the server did not open"

# The client finds the host's address kept from an earlier run.
mkdir -p "$XDG_CONFIG_HOME/chatclient"
printf '[General]\naddress=%s\nport=%s\n' "$host_address" "$port" \
  >"$XDG_CONFIG_HOME/chatclient/chatclient.conf"
# As join_client does, with the client in its namespace: name, then the colour dialog.
join_in_namespace() {
  x_run "$work/chatclient-$1.err" ip netns exec "$client_ns" env QT_QPA_PLATFORM=xcb "$chatclient"
  joined=$(x_window Chat-Client) || return 1
  type_into "$joined" 135 70 "$port"
  click "$joined" 100 40
  focus_dialog "Join\.\.\." || return 1
  xdotool type --delay 20 "$1"
  xdotool key Return
  focus_dialog "Farbauswahl" || return 1
  xdotool key alt+h alt+h ctrl+a
  xdotool type --delay 20 "#3080ff"
  xdotool key Return
}
join_in_namespace Anna || fail "the client could not join"
client=$joined
wait_for 150 connected_in "$host_ns" || fail "the host has no connection"
wait_for 100 connected_in "$client_ns" || fail "the client did not connect"
sleep 1  # the introductions end; from here on the link is idle
x_snapshot "$out/netns_cut_system_test_joined"

# The cut: every packet in and out of the client's namespace is dropped.
in_client nft add table inet chatcut
in_client nft add chain inet chatcut in '{ type filter hook input priority 0; policy drop; }'
in_client nft add chain inet chatcut out '{ type filter hook output priority 0; policy drop; }'
cut_at=$SECONDS
wait_for "$notice_tenths" both_let_go ||
  fail "after $((SECONDS - cut_at)) s: host $(established "$host_ns"), client $(established "$client_ns") still connected"
noticed=$((SECONDS - cut_at))
sleep "$((cut_seconds > noticed ? cut_seconds - noticed : 0))"
in_client nft delete table inet chatcut

# save_log WINDOW FILE: Ctrl+S and the German file dialog; the file name field takes the path.
save_log() {
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers ctrl+s
  focus_dialog "Protokoll speichern" || return 1
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$2"
  xdotool key Return
  wait_for 100 test -s "$2"
}
save_log "$host" "$work/host.txt" || fail "the host's log was not saved"
save_log "$client" "$work/client.txt" || fail "the client's log was not saved"
x_snapshot "$out/netns_cut_system_test_cut"
grep -qE "^\[[0-9:]{8}\]: Client Anna - [0-9]+ lost connection\$" "$work/host.txt" ||
  { cat "$work/host.txt"; fail "the host did not log Anna lost"; }
grep -qE "^\[[0-9:]{8}\]: Die Verbindung zum Server wurde unterbrochen!\$" "$work/client.txt" ||
  { cat "$work/client.txt"; fail "the client did not show the broken connection"; }
echo "PASS: both sides let go of the cut link after $noticed s; cut for $cut_seconds s"
