#!/usr/bin/env bash
# Fails on any shellcheck finding in the tree's shell scripts: scripts/, the
# CI entry point and every tracked .sh file.
#   check_shell.sh SOURCE_DIR
set -euo pipefail
cd "${1:?source folder}"
mapfile -t files < <(git ls-files -- 'scripts/*' '.ci/run' '*.sh')
((${#files[@]})) || { echo "no shell scripts found (is this a git checkout?)" >&2; exit 1; }
shellcheck "${files[@]}"
echo "shellcheck: ${#files[@]} scripts clean"
