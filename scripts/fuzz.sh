#!/usr/bin/env bash
# Runs every fuzz target for a while on its kept corpus (fuzz.sh [SECONDS], 60 by default),
# side by side, then merges what they found into a minimized fuzz/corpus/<target> to commit.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(fuzz_text fuzz_relay fuzz_login fuzz_incoming)

bash scripts/setup.sh
bash scripts/build_fuzz.sh

work=build-fuzz/fuzz/long
rm -rf "$work"
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/found" "$work/$t/merged"
  (
    set +e
    "build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$work/$t/" "$work/$t/found" "fuzz/corpus/$t" >"$work/$t/run.log" 2>&1
    echo $? >"$work/$t/status"
  ) &
done
wait

failed=0
for t in "${targets[@]}"; do
  log=$work/$t/run.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  if [ "$(cat "$work/$t/status")" != 0 ]; then
    echo "$t: FAULT after ${runs:-?} runs; see $log and $work/$t/crash-* (corpus left as it was)"
    failed=1
    continue
  fi
  "build-fuzz/fuzz/$t" -merge=1 "$work/$t/merged" "fuzz/corpus/$t" "$work/$t/found" \
    >"$work/$t/merge.log" 2>&1
  rm -f "fuzz/corpus/$t"/*
  cp "$work/$t/merged"/* "fuzz/corpus/$t/"
  echo "$t: $runs runs, $cov, corpus $(ls "fuzz/corpus/$t" | wc -l) files" \
    "($(cat "fuzz/corpus/$t"/* | wc -c) bytes) after merging"
done
exit "$failed"
