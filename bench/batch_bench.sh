#!/bin/bash
# Wall time of one `type7402 program` against 1, 4 and 8 virtual telephones
# pacing their lines at 600 baud, each telephone on a pseudo-terminal of its
# own. Usage: bench/batch_bench.sh [BUILD_DIR] [COUNTS...]
set -euo pipefail
build=${1:-build}
shift || true
counts=("${@:-1 4 8}")
program=$(realpath "$build/src/type7402")
phone=$(realpath "$build/tools/phone/type7402-phone")
work=$(mktemp -d /tmp/type7402-batch-bench-XXXXXX)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

"$phone" --write-config "$work/TYPE7402.CNF" --link "$work/setup" >/dev/null 2>&1 &
setup=$!
while [ ! -e "$work/TYPE7402.CNF" ]; do sleep 0.05; done
kill "$setup"
wait "$setup" 2>/dev/null || true

for count in ${counts[*]}; do
  ports=()
  pids=()
  for i in $(seq 1 "$count"); do
    "$phone" --pace --quiet-display --link "$work/phone$i" >/dev/null 2>"$work/phone$i.log" &
    pids+=($!)
    ports+=("--port=$work/phone$i")
  done
  for i in $(seq 1 "$count"); do
    while [ ! -e "$work/phone$i" ]; do sleep 0.05; done
  done
  start=$(date +%s.%N)
  (cd "$work" && "$program" program "${ports[@]}" TYPE7402.CNF)
  end=$(date +%s.%N)
  printf '%d telephone(s): %.2f s\n' "$count" "$(echo "$end - $start" | bc)"
  kill "${pids[@]}"
  wait "${pids[@]}" 2>/dev/null || true
  rm -f "$work"/phone*
done
