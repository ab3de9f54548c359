#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what clang-format makes of it.
#   check_format.sh SOURCE_DIR
set -euo pipefail
cd "${1:?source folder}"
mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
((${#files[@]})) || { echo "no C/C++ files found (is this a git checkout?)" >&2; exit 1; }
clang-format --dry-run --Werror "${files[@]}"
echo "clang-format: ${#files[@]} files clean"
