#!/usr/bin/env bash
# Runs the eight DOS programs on the sample pictures, in a window or headless.
set -euo pipefail
build=${1:-build}
if [[ ! -x "$build/bin/vesacopy" ]]; then
  echo "The demonstration is not built yet: the DOS programs do not exist in this checkout." >&2
  exit 1
fi
