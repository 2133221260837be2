#!/usr/bin/env bash
# Lays out the C++ sources by .clang-format:
#   scripts/format.sh           rewrites every tracked source file
#   scripts/format.sh --check   changes nothing; fails naming the files that differ
set -euo pipefail
cd "$(dirname "$0")/.."
CF=${CLANG_FORMAT:-clang-format-19}
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  "$CF" --dry-run --Werror "${files[@]}"
else
  "$CF" -i "${files[@]}"
fi
