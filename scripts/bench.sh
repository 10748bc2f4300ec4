#!/usr/bin/env bash
# Runs every Google Benchmark program of the build, then the idle benchmark (bench/idle.sh).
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
# CPU share of every program waiting at its prompt in a window, on a virtual X server; skipped
# (status 77) where Xvfb or xdotool is missing.
echo "== idle"
status=0
"$(dirname "${BASH_SOURCE[0]}")/../bench/idle.sh" "$build" || status=$?
[[ $status -eq 0 || $status -eq 77 ]] || exit "$status"
# The Python module against Pillow's own PCX plugin, the gdk-pixbuf loader's thumbnails against
# GraphicsMagick's, where they were built.
if [[ -f "$build/python/pcxkit/__init__.py" ]]; then
  echo "== interop"
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../bench/interop.py" "$build"
fi
