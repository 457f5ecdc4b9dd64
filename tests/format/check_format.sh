#!/usr/bin/env bash
# Every C++ file of the tree formatted as the root .clang-format says; prints
# what it would change otherwise. Skipped (77) without clang-format.
#   check_format.sh SOURCE_DIR [CLANG_FORMAT]
set -euo pipefail
src=$1
clang_format=${2:-clang-format}
command -v "$clang_format" >/dev/null 2>&1 || { echo "SKIP: $clang_format is not installed"; exit 77; }
cd "$src"
mapfile -t files < <(find . \( -path ./.git -o -path './build*' \) -prune -o -type f \
                       \( -name '*.cpp' -o -name '*.h' \) -print | sort)
"$clang_format" --dry-run --Werror "${files[@]}"
echo "${#files[@]} files formatted as .clang-format says"
