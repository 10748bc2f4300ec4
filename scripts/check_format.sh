#!/usr/bin/env bash
# Fails when a C++ file of the tree is not laid out as .clang-format says. The formatter's version
# is pinned: two versions disagree on details, and the check must give the same answer everywhere.
# Usage: scripts/check_format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format-16}
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "$formatter is not installed (make deps installs it)" >&2
  exit 2
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --fix ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$formatter" -i
  exit 0
fi
if ! printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$formatter" --dry-run -Werror; then
  echo "Some files are not formatted: scripts/check_format.sh --fix formats them." >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"
