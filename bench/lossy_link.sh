#!/usr/bin/env bash
# Our host and two clients across a slow, jittery and lossy link: the host in one network
# namespace, the clients in another. The kernel here has no netem, so the link is a tap in
# each namespace with a VDE hub behind the host's and a wirefilter between the hub and the
# clients' tap, which delays each frame both ways; nftables drops LOSS percent of the frames
# each end receives. LINES lines each of 1.5, 3 and 10 KB go from one client to the other;
# every one must arrive whole, once, in order (the old wire is shown, not judged). The link's
# round trip is measured first. Needs root (namespaces, taps) and vde2, nftables and ping;
# exits 77 where it cannot run.
# usage: lossy_link.sh DIALECT_RELAY [LINES] [LOSS] [SHAPE] [WIRE]
#   SHAPE  jitter: 5 ms each way, 20 ms jitter (the default)
#          bursts: the same, and now and then a burst of 80 ms each way
#   WIRE   ours: our clients (the default); old: two raw peers on the old wire, read by the
#          client's rule for it; both: one after the other on the same link
set -euo pipefail
tool=$(realpath "$1")
lines=${2:-200}
loss=${3:-1}
shape=${4:-jitter}
wire=${5:-ours}
case $shape in jitter | bursts) ;; *) echo "lossy_link.sh: no link shape $shape" >&2; exit 2 ;; esac
case $wire in ours | old | both) ;; *) echo "lossy_link.sh: no wire $wire" >&2; exit 2 ;; esac
skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "network namespaces and taps need root"
for command in ip vde_switch wirefilter nft ping; do
  command -v "$command" >/dev/null || skip "$command is missing (scripts/setup.sh installs it)"
done
[ -c /dev/net/tun ] || skip "no /dev/net/tun for the taps"

# Names of this run alone: other runs may use the link at the same time.
host_ns=lanchat-lossy-$$-host
peer_ns=lanchat-lossy-$$-peer
host_address=10.77.0.1
port=6666
dir=

# Everything a run started lives in its two namespaces: ending those processes (by their
# ids) lets their taps go, and the namespaces go after them.
remove() {
  local ns pids
  for ns in "$@"; do
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    [ -z "$pids" ] || kill $pids 2>/dev/null || true
  done
  for _ in $(seq 50); do
    pids=
    for ns in "$@"; do pids+=$(ip netns pids "$ns" 2>/dev/null || true); done
    [ -z "$pids" ] && break
    sleep 0.1
  done
  for ns in "$@"; do ip netns del "$ns" 2>/dev/null || true; done
}
cleanup() {
  remove "$peer_ns" "$host_ns"
  [ -z "$dir" ] || rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
# What a run that could not clean up left behind: its script is gone.
for ns in $(ip netns list | awk '{ print $1 }' | grep '^lanchat-lossy-' || true); do
  owner=${ns#lanchat-lossy-}
  owner=${owner%%-*}
  [[ $owner =~ ^[0-9]+$ ]] && kill -0 "$owner" 2>/dev/null || remove "$ns"
done
dir=$(mktemp -d /tmp/lanchat-lossy.XXXXXX)
ip netns add "$host_ns" 2>/dev/null || skip "no network namespace can be made here"
ip netns add "$peer_ns"

# The hub makes the host's tap; the wirefilter joins it to the clients' tap, which it makes.
# Its console reads stdin, which must stay open; never through dpipe (it damages frames).
if [ "$shape" = bursts ]; then
  # Two states, looked at every 100 ms: the ordinary link, and a burst of 80 ms each way
  # (entered at one look in 20, left at one in 2).
  cat >"$dir/link.rc" <<'EOF'
markov-numnodes 2
markov-time 100
delay 5+20[0]
delay 80+20[1]
setedge 0,1,5
setedge 1,0,50
EOF
  delay=(-f "$dir/link.rc")
  described="5 ms each way, 20 ms jitter, bursts of 80 ms each way"
else
  delay=(-d 5+20)
  described="5 ms each way, 20 ms jitter"
fi
ip netns exec "$host_ns" vde_switch --daemon --hub --tap lossy-a --sock "$dir/hub" \
  </dev/null >"$dir/hub.log" 2>&1
ip netns exec "$peer_ns" setsid -f sh -c \
  "sleep infinity | exec wirefilter -v '$dir/hub:tap://lossy-b' ${delay[*]}" \
  </dev/null >"$dir/wirefilter.log" 2>&1
for _ in $(seq 100); do
  ip -n "$host_ns" link show lossy-a >/dev/null 2>&1 &&
    ip -n "$peer_ns" link show lossy-b >/dev/null 2>&1 && break
  sleep 0.05
done
ip -n "$host_ns" addr add "$host_address/24" dev lossy-a
ip -n "$peer_ns" addr add 10.77.0.2/24 dev lossy-b
for ns in "$host_ns" "$peer_ns"; do
  ip -n "$ns" link set lo up
  dev=$([ "$ns" = "$host_ns" ] && echo lossy-a || echo lossy-b)
  ip -n "$ns" link set "$dev" up mtu 1500
  # Each frame counted, then dropped or not by itself.
  ip netns exec "$ns" nft add table inet lossy
  ip netns exec "$ns" nft add chain inet lossy input '{ type filter hook input priority 0; }'
  ip netns exec "$ns" nft add rule inet lossy input iifname "lossy-*" counter
  ip netns exec "$ns" nft add rule inet lossy input iifname "lossy-*" numgen random mod 100 \
    '<' "$loss" counter drop
done

# Frames received and dropped on both ends so far.
frames() {
  local ns
  for ns in "$host_ns" "$peer_ns"; do
    ip netns exec "$ns" nft list chain inet lossy input | grep -o 'packets [0-9]*' |
      cut -d' ' -f2 | paste -sd' '
  done | awk '{ seen += $1; dropped += $2 } END { print seen, dropped }'
}

echo "link: tap, MTU 1500, $described, ${loss}% loss each way"
# 200 pings 20 ms apart: the round trip as the lines will meet it.
ip netns exec "$peer_ns" ping -n -c 200 -i 0.02 -W 2 "$host_address" 2>/dev/null |
  sed -n 's/.*time=\([0-9.]*\) ms/\1/p' | sort -n |
  awk '{ t[NR] = $1 } END {
         if (NR == 0) { print "round trip: no answer"; exit }
         printf "round trip (%d answers of 200): min %.1f ms, p50 %.1f, p90 %.1f, p99 %.1f, max %.1f\n",
           NR, t[1], t[int(NR * 0.5) + 1], t[int(NR * 0.9) + 1], t[int(NR * 0.99) + 1], t[NR] }'

ip netns exec "$host_ns" "$tool" --serve "$port" >"$dir/host.log" 2>&1 &
# The host is up once its port listens.
for _ in $(seq 100); do
  ip netns exec "$host_ns" ss -ltn | grep -q ":$port " && break
  sleep 0.1
done

status=0
run() {
  local before after start=$SECONDS
  before=$(frames)
  if ! ip netns exec "$peer_ns" "$tool" "$1" "$host_address" "$port" "$lines"; then
    [ "$1" = --old-link ] || status=1
  fi
  after=$(frames)
  echo "frames: $(($(cut -d' ' -f1 <<<"$after") - $(cut -d' ' -f1 <<<"$before"))) received," \
    "$(($(cut -d' ' -f2 <<<"$after") - $(cut -d' ' -f2 <<<"$before"))) of them dropped;" \
    "$((SECONDS - start)) s"
}
if [ "$wire" != old ]; then
  echo "== our clients, through our host, on the dialect"
  run --link
fi
if [ "$wire" != ours ]; then
  echo "== two peers on the old wire, through our host"
  run --old-link
fi
exit $status
