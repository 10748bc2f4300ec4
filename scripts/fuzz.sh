#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds, starting
# from the seed corpus in fuzz/corpus and keeping what it finds in build-fuzz/corpus.
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/.."
build=build-fuzz
if [[ ! -f $build/CMakeCache.txt ]]; then
  CC=clang CXX=clang++ cmake -S . -B $build -DPCXKIT_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build $build --target fuzz_targets -j "$(nproc)"
mkdir -p fuzz/corpus/seed
"$build/fuzz/make_corpus" fuzz/corpus/seed
status=0
for target in "$build"/fuzz/fuzz_*; do
  name=$(basename "$target")
  work="$build/corpus/$name"
  mkdir -p "$work"
  seeds=(fuzz/corpus/seed)
  [[ -d fuzz/corpus/$name ]] && seeds+=("fuzz/corpus/$name")
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/" "$work" "${seeds[@]}" 2>"$build/$name.log"; then
    echo "$name found a fault; see $build/$name.log and the crash- file in $build/" >&2
    status=1
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$build/$name.log" | tail -1 || true
done
exit $status
