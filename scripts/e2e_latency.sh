#!/usr/bin/env bash
# End-to-end latency between the real programs under Xvfb: builds them and the measuring tool,
# then runs SESSIONS fresh sessions of LINES lines each (default 10 x 100).
# usage: e2e_latency.sh [SESSIONS [LINES]]; rows and figures go to build-e2e/results/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build-e2e
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHAT_WERROR=ON >/dev/null
cmake --build "$dir" --target chathost chatclient e2e_latency >/dev/null
mkdir -p "$dir/results"
bash bench/e2e_sessions.sh "$dir/host/chathost" "$dir/client/chatclient" \
  "$dir/bench/e2e_latency" "$dir/results" "${1:-10}" "${2:-100}" |
  tee "$dir/results/e2e_latency.txt"
