#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds, starting
# from the seed corpus in fuzz/corpus and keeping what it finds in build-fuzz/corpus.
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]   (every fuzz_* target when none is named)
# FUZZ_WORKERS=N runs N processes on each target at once, sharing its corpus; the executions of
# all of them are added up at the end.
set -euo pipefail
seconds=${1:-60}
shift || true
workers=${FUZZ_WORKERS:-1}
if ! [[ $workers =~ ^[1-9][0-9]*$ ]]; then
  echo "FUZZ_WORKERS must be a whole number of processes, 1 or more, not '$workers'" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
# cmake runs every time (it is idempotent), so a changed option or a package installed since
# reaches an existing build directory too.
CC=clang CXX=clang++ cmake -S . -B "$build" -DPCXKIT_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_targets -j "$(nproc)"
mkdir -p fuzz/corpus/seed
"$build/fuzz/make_corpus" fuzz/corpus/seed
if [[ $# -gt 0 ]]; then
  targets=()
  for name in "$@"; do targets+=("$build/fuzz/$name"); done
else
  targets=("$build"/fuzz/fuzz_*)
fi
# The targets work in a scratch directory under TMPDIR: one of this run's own, in memory when
# /dev/shm is there, as the readers' swap files are written line by line.
scratch=$(mktemp -d "$([[ -w /dev/shm ]] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/pcxkit-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  # The targets change into a scratch directory of their own, so every path given to them is
  # absolute.
  work="$build/corpus/$name"
  mkdir -p "$work"
  seeds=("$root/fuzz/corpus/seed")
  [[ -d $root/fuzz/corpus/$name ]] && seeds+=("$root/fuzz/corpus/$name")
  echo "== $name for ${seconds}s, $workers process(es)"
  rm -f "$build/$name".*.log
  pids=()
  for ((w = 1; w <= workers; w++)); do
    # close_fd_mask=3: the code under test prints for every input; libFuzzer and the sanitizers
    # keep reporting on a copy of standard error.
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/$name-" \
      "$work" "${seeds[@]}" 2>"$build/$name.$w.log" &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  if ((failed)); then
    echo "$name found a fault; see $build/$name.*.log and the $name-crash-, leak- or timeout- file in $build/" >&2
    status=1
  fi
  cat "$build/$name".*.log | awk -v name="$name" '
    /^stat::number_of_executed_units:/ { runs += $2 }
    END { printf "%s: %d executions\n", name, runs }'
done
exit $status
