#!/usr/bin/env bash
# The Makefile's promises, read from what make would run (make -n runs nothing but the nested
# makes): options reach cmake on every run, the fuzz time has a name of its own, and each target
# asks scripts/deps.sh for its own package sets only.
set -uo pipefail
cd "$(dirname "$0")/../.."
failed=0

# expect TITLE PATTERN NEGATED? -- MAKE ARGS...: the dry run's commands match (or must not match)
# the extended regular expression.
expect() {
  local title=$1 pattern=$2 negate=$3
  shift 4
  local out
  out=$(env -u SANITIZE -u CMAKE_FLAGS -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make --no-print-directory -n "$@" 2>&1)
  if grep -qE -- "$pattern" <<<"$out"; then found=1; else found=0; fi
  local want=1 what=wanted
  if [[ $negate == yes ]]; then want=0 what=unwanted; fi
  if [[ $found != "$want" ]]; then
    echo "FAIL: $title (make $*): $what /$pattern/ in:"
    sed 's/^/    /' <<<"$out"
    failed=1
  fi
}

build=$(mktemp -d "${TMPDIR:-/tmp}/pcxkit-make.XXXXXX")
trap 'rm -rf "$build"' EXIT
touch "$build/CMakeCache.txt"  # a configured directory: the options must still reach cmake

expect "new options on a configured directory" \
  "^cmake -S \. -B $build -DPCXKIT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug\$" no -- \
  configure BUILD="$build" SANITIZE=ON CMAKE_FLAGS=-DCMAKE_BUILD_TYPE=Debug
expect "a directory keeps its sanitizer setting when none is given" \
  "PCXKIT_SANITIZE" yes -- configure BUILD="$build"
expect "the fuzz time" "^scripts/fuzz\.sh 7\$" no -- fuzz FUZZ_SECONDS=7
expect "the shell's SECONDS is not the fuzz time" "^scripts/fuzz\.sh 60\$" no -- fuzz SECONDS=7
expect "make builds with the build set" "^scripts/deps\.sh build\$" no -- build BUILD="$build"
expect "make demo builds with the build set" "^scripts/deps\.sh build\$" no -- demo BUILD="$build"
expect "make demo asks for no test, web or bench packages" \
  "^scripts/deps\.sh .*(test|web|bench)" yes -- demo BUILD="$build"
expect "make test asks for the test set" "^scripts/deps\.sh build test\$" no -- test BUILD="$build"
expect "make test asks for no web packages" "^scripts/deps\.sh .*web" yes -- test BUILD="$build"
expect "make web asks for the web set" "^scripts/deps\.sh build web\$" no -- web-build
expect "make bench asks for the bench set" "^scripts/deps\.sh build bench\$" no -- \
  bench BUILD="$build"
expect "make deps asks for every set" "^scripts/deps\.sh all\$" no -- deps

# Every set named exists in scripts/deps.sh; an unknown one is refused.
for set in build test bench fuzz web check package; do
  grep -q "^$set=(" scripts/deps.sh || { echo "FAIL: scripts/deps.sh has no set $set"; failed=1; }
done
if scripts/deps.sh nosuchset >/dev/null 2>&1; then
  echo "FAIL: scripts/deps.sh took an unknown set"
  failed=1
fi
exit $failed
