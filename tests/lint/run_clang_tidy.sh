#!/usr/bin/env bash
# clang-tidy over every source file of the build that lives in the tree
# (generated files in the build folder are left out), several at once.
#   run_clang_tidy.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(cd "${1:?source folder}" && pwd)
build_dir=$(cd "${2:?build folder}" && pwd)
database=$build_dir/compile_commands.json
[[ -f $database ]] || { echo "no $database (configure with CMAKE_EXPORT_COMPILE_COMMANDS)" >&2; exit 1; }

mapfile -t files < <(python3 - "$database" "$source_dir" "$build_dir" <<'PY'
import json, sys
database, source, build = sys.argv[1:]
files = {entry["file"] for entry in json.load(open(database))}
for name in sorted(files):
    if name.startswith(source + "/") and not name.startswith(build + "/"):
        print(name)
PY
)
((${#files[@]})) || { echo "no sources in $database" >&2; exit 1; }

# Each file's findings are printed whole; the exit status says whether any file
# had one. clang-tidy's count of the compiler warnings it hid is left out.
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n 2 -P "$(nproc)" clang-tidy -p "$build_dir" --quiet --config-file="$source_dir/.clang-tidy" \
    2> >(grep -v ' warnings\? generated\.$' >&2) ||
  status=$?
if ((status != 0)); then
  echo "clang-tidy: findings above (exit $status)" >&2
  exit 1
fi
echo "clang-tidy: ${#files[@]} files clean"
