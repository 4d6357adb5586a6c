#!/usr/bin/env bash
# Runs each fuzz target for SECONDS seconds, starting from its seed corpus in
# fuzz/corpus/<name>/ (new inputs go to BUILD/corpus/<name>/, never into the
# repository), and prints how many inputs each one ran. A crash, a leak or a
# broken invariant fails the run and leaves the input in BUILD/.
# Usage: fuzz/run.sh BUILD SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
total=0
for target in list_file list_edit description; do
  work="$build/corpus/$target"
  log="$build/${target}_fuzzer.log"
  mkdir -p "$work"
  if ! "$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$build/${target}-" \
      "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: ${target}_fuzzer FAILED; the input is in $build/${target}-*" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: ${target}_fuzzer: $runs inputs in $seconds s, no failure"
  total=$((total + runs))
done
echo "fuzz: $total inputs in all"
