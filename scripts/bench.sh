#!/usr/bin/env bash
# Runs every Google Benchmark program of the build.
set -euo pipefail
build=${1:-build}
found=0
for b in "$build"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
[[ $found -eq 1 ]] || { echo "No benchmarks were built (Google Benchmark missing?)." >&2; exit 1; }
