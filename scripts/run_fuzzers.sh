#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for a bounded time, two at a time, each from a copy of its
# seed corpus (the repository's seeds stay as they are). A crash fails the run and leaves the
# input that caused it in <build>/fuzz-artifacts.
set -uo pipefail
build=$1 seconds=${2:-20}
here=$(cd "$(dirname "$0")/.." && pwd)
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

run() {
  local fuzzer=$1 name=${1#"$build"/fuzz/fuzz_}
  local corpus=$build/fuzz-corpus/$name
  rm -rf "$corpus" && mkdir -p "$corpus" && cp "$here/fuzz/corpus/$name"/* "$corpus"/
  if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$name-" "$corpus" > "$build/fuzz-$name.log" 2>&1; then
    echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$name.log" | grep -o '[0-9]*$') runs, no crash"
  else
    echo "fuzz $name: FAILED, see $build/fuzz-$name.log and $artifacts"
    tail -30 "$build/fuzz-$name.log"
    return 1
  fi
}

status=0
pids=()
for fuzzer in "$build"/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  run "$fuzzer" &
  pids+=($!)
  if [ ${#pids[@]} -ge 2 ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
