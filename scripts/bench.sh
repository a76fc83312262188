#!/usr/bin/env bash
# Builds the benchmarks and runs them: the load tool's full sweep of room sizes, the busy
# room's sweep, the logins beside a room, then every Google Benchmark program. `bench.sh load relay` runs only those;
# the figures go to stdout and to build-bench/results/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHAT_WERROR=ON >/dev/null

declare -A targets=(
  [load]=load_tool [busy]=busy_room [login]=login_load [relay]=relay_bench [text]=text_bench [log]=log_append_bench
  [poll]=poll_server_bench
)
chosen=("$@")
[ ${#chosen[@]} -gt 0 ] || chosen=(load busy login relay text log poll)
mkdir -p "$dir/results"
echo "$(nproc) cores; $(uname -srm)" | tee "$dir/results/machine.txt"

for name in "${chosen[@]}"; do
  target=${targets[$name]:?"unknown benchmark $name (one of ${!targets[*]})"}
  cmake --build "$dir" --target "$target" >/dev/null
  echo "== $target"
  if [ "$name" = load ]; then
    "$dir/bench/$target" --sizes 0,1,10,50,100,254 --lines 600 --rate 10 --idle 10 |
      tee "$dir/results/$target.txt"
  elif [ "$name" = login ]; then
    "$dir/bench/$target" --sizes 50,254 --lines 100 --silent-room 50 --silent 20 --rounds 5 \
      --fill 254 | tee "$dir/results/$target.txt"
  elif [ "$name" = busy ]; then
    "$dir/bench/$target" --sizes 5,50,254 --rates 10,30,100 --seconds 10 |
      tee "$dir/results/$target.txt"
  else
    QT_QPA_PLATFORM=offscreen "$dir/bench/$target" --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true | tee "$dir/results/$target.txt"
  fi
done
