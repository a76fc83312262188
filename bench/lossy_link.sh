#!/usr/bin/env bash
# Our host and two of our clients across a lossy link: the host in one network namespace, the
# clients in another, joined by a veth pair whose both ends drop LOSS percent of the packets
# they receive (nftables; the kernel here has no netem). LINES lines each of 1.5, 3 and 10 KB
# go from one client to the other; every one must arrive whole. Needs root (namespaces).
# usage: lossy_link.sh DIALECT_RELAY [LINES] [LOSS]
set -euo pipefail
tool=$(realpath "$1")
lines=${2:-200}
loss=${3:-1}
host_ns=lanchat-lossy-host
peer_ns=lanchat-lossy-peer
port=6666
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  ip netns del "$host_ns" 2>/dev/null || true
  ip netns del "$peer_ns" 2>/dev/null || true
}
trap cleanup EXIT
cleanup
ip netns add "$host_ns"
ip netns add "$peer_ns"
ip link add lossy-h type veth peer name lossy-p
ip link set lossy-h netns "$host_ns"
ip link set lossy-p netns "$peer_ns"
ip -n "$host_ns" addr add 10.77.0.1/24 dev lossy-h
ip -n "$peer_ns" addr add 10.77.0.2/24 dev lossy-p
for ns in "$host_ns" "$peer_ns"; do
  ip -n "$ns" link set lo up
  dev=$([ "$ns" = "$host_ns" ] && echo lossy-h || echo lossy-p)
  ip -n "$ns" link set "$dev" up mtu 1500
  # Segments of a real link's size, each dropped or not by itself.
  ip -n "$ns" link set "$dev" gso_max_size 1500 gso_max_segs 1
  ip netns exec "$ns" nft add table inet lossy
  ip netns exec "$ns" nft add chain inet lossy input '{ type filter hook input priority 0; }'
  ip netns exec "$ns" nft add rule inet lossy input iifname "lossy-*" numgen random mod 100 \
    '<' "$loss" counter drop
done
ip netns exec "$host_ns" "$tool" --serve "$port" &
server=$!
# The host is up once its port listens.
for _ in $(seq 100); do
  ip netns exec "$host_ns" ss -ltn | grep -q ":$port " && break
  sleep 0.1
done
echo "link: veth, MTU 1500, ${loss}% loss each way"
status=0
ip netns exec "$peer_ns" "$tool" --link 10.77.0.1 "$port" "$lines" || status=1
for ns in "$host_ns" "$peer_ns"; do
  echo "dropped in $ns: $(ip netns exec "$ns" nft list chain inet lossy input |
    grep -o 'packets [0-9]*' | cut -d' ' -f2) packets"
done
exit $status
