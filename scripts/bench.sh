#!/usr/bin/env bash
# Builds the benchmarks and runs them: the load tool's full sweep of room sizes, the busy
# room's sweep, the logins beside a room, hostile peers, the throughput and idle tools, then every Google
# Benchmark program. `bench.sh load relay` runs only those; `bench.sh peer` runs the host's
# fan-out beside ngIRCd's, through the harness in $NGIRCD_HARNESS (by default peer-ngircd in
# the shared folder beside the repository); `bench.sh lossy` (root) runs our programs and the
# old wire across a slow, jittery, lossy link (bench/lossy_link.sh). The figures go to stdout
# and to build-bench/results/.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-bench

declare -A targets=(
  [load]=load_tool [busy]=busy_room [login]=login_load [relay]=relay_bench [text]=text_bench
  [log]=log_append_bench [poll]=poll_server_bench [rate]=rate_tool [idle]=idle_tool
  [peer]=peer_tool [hostile]=hostile_room [dialect]=dialect_relay [lossy]=dialect_relay
)
chosen=("$@")
[ ${#chosen[@]} -gt 0 ] || chosen=(load busy login hostile rate idle relay dialect text log poll)
for name in "${chosen[@]}"; do
  : "${targets[$name]:?"unknown benchmark $name (one of ${!targets[*]})"}"
done
bash scripts/setup.sh bench
# Told before anything is built or run: the peer comparison needs both halves.
harness=${NGIRCD_HARNESS:-$(cd .. && pwd)/shared/peer-ngircd}
if [[ " ${chosen[*]} " == *" peer "* ]]; then
  if [ ! -f "$harness/run.sh" ]; then
    echo "bench.sh peer: no ngIRCd harness at $harness (set NGIRCD_HARNESS to the folder" \
      "that holds its run.sh)" >&2
    exit 2
  fi
  command -v ngircd >/dev/null || { echo "bench.sh peer: ngircd is not installed" >&2; exit 2; }
fi

# The benchmarks alone: the suites and the packaging would only ask for more packages.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHAT_WERROR=ON \
  -DCHAT_BUILD_TESTS=OFF -DCHAT_PACKAGING=OFF >/dev/null

mkdir -p "$dir/results"
echo "$(nproc) cores; $(uname -srm)" | tee "$dir/results/machine.txt"

for name in "${chosen[@]}"; do
  target=${targets[$name]}
  cmake --build "$dir" --target "$target" >/dev/null
  echo "== $target"
  if [ "$name" = load ]; then
    "$dir/bench/$target" --sizes 0,1,10,50,100,254 --lines 600 --rate 10 --idle 10 |
      tee "$dir/results/$target.txt"
  elif [ "$name" = peer ]; then
    # The host program on its Qt window (under Xvfb), ngIRCd and the floor relay, one after the
    # other, three times, through the same participants and readers: four reader threads, each over a
    # quarter of the room, so that at 254 the reading is not what a line waits for.
    : >"$dir/results/peer.txt"
    for repeat in 1 2 3; do
      for server in ours ngircd; do
        xvfb-run -a "$dir/bench/$target" --server "$server" --ngircd-conf "$harness/ngircd.conf" \
          --readers 4 --sizes 10,50,254 --lines 200 --rate 20 --rates 1000,2000,3000,5000 \
          --rate-seconds 5 --lengths 537,2048,65536 2>/dev/null | grep '^| [on]' |
          sed "s/^/| $repeat /" | tee -a "$dir/results/peer.txt"
      done
      # The floor: a bare relay with nothing on a line's way, alone, with three threads that
      # never sleep sharing its writes, and with its loop never sleeping either; no server
      # relays here in less time.
      for floor in "0 0" "3 0" "3 1"; do
        read -r spinners busy <<<"$floor"
        "$dir/bench/$target" --server floor --spinners "$spinners" --busy "$busy" --readers 4 \
          --sizes 10,50,254 --lines 200 --rate 20 2>/dev/null | grep '^| f' |
          sed "s/^/| $repeat /" | tee -a "$dir/results/peer.txt"
      done
    done
  elif [ "$name" = rate ]; then
    "$dir/bench/$target" --size 50 --rates 250,500,750,1000,1500,2000 --seconds 20 |
      tee "$dir/results/$target.txt"
  elif [ "$name" = lossy ]; then
    # Two network namespaces joined by a slow, jittery, lossy link: needs root. Our clients,
    # then two peers on the old wire, at 1% and 5% loss, and at 1% with delay bursts.
    : >"$dir/results/lossy_link.txt"
    for link in "1 jitter" "5 jitter" "1 bursts"; do
      read -r loss shape <<<"$link"
      bash bench/lossy_link.sh "$dir/bench/$target" 200 "$loss" "$shape" both |
        tee -a "$dir/results/lossy_link.txt"
    done
  elif [ "$name" = dialect ]; then
    "$dir/bench/$target" 200 250 | tee "$dir/results/$target.txt"
  elif [ "$name" = idle ]; then
    QT_QPA_PLATFORM=offscreen "$dir/bench/$target" 20 | tee "$dir/results/$target.txt"
  elif [ "$name" = login ]; then
    "$dir/bench/$target" --sizes 50,254 --lines 100 --silent-room 50 --silent 20 --rounds 5 \
      --fill 254 | tee "$dir/results/$target.txt"
  elif [ "$name" = hostile ]; then
    "$dir/bench/$target" --stalled 200 --seconds 20 --room 10 --newcomers 100 --limit 64 |
      tee "$dir/results/$target.txt"
  elif [ "$name" = busy ]; then
    "$dir/bench/$target" --sizes 5,50,254 --rates 10,30,100 --seconds 10 |
      tee "$dir/results/$target.txt"
  else
    QT_QPA_PLATFORM=offscreen "$dir/bench/$target" --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true | tee "$dir/results/$target.txt"
  fi
done
