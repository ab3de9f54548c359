#!/usr/bin/env bash
# flake8 over the tree's own Python: every tracked .py file (settings in
# .flake8), never what setup or a build put in the tree.
#   check_python.sh SOURCE_DIR
set -euo pipefail
cd "${1:?source folder}"
mapfile -t files < <(git ls-files -- '*.py')
((${#files[@]})) || { echo "no Python files found (is this a git checkout?)" >&2; exit 1; }
flake8 "${files[@]}"
echo "flake8: ${#files[@]} files clean"
