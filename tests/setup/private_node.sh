#!/usr/bin/env bash
# scripts/setup on a machine whose Node is too old for the build: it brings the
# project's own Node into the tree's cache folder, the scripts run it ahead of
# the old one, and a second setup keeps it without fetching again.
#   private_node.sh SOURCE_DIR
# Runs on a copy of scripts/ in a folder of its own; the Node binary package
# comes from the npm registry (npm's cache serves it after the first run).
set -euo pipefail
source_dir=$(cd "${1:?source folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tree=$work/tree
mkdir -p "$tree/tools/local-backend/src" "$tree/tools/local-backend/node_modules"
cp -r "$source_dir/scripts" "$tree/"
echo 'console.log("backend on " + process.version);' >"$tree/tools/local-backend/src/main.js"

# An old Node that works (npm runs on it) but says it is 18.
real_node=$(command -v node) || fail "no node on PATH to stand behind the old one"
mkdir -p "$work/old"
cat >"$work/old/node" <<SCRIPT
#!/bin/sh
[ "\$1" = --version ] && { echo v18.20.4; exit 0; }
exec "$real_node" "\$@"
SCRIPT
chmod +x "$work/old/node"
old_path=$work/old:$PATH
[[ $(PATH=$old_path node --version) == v18.20.4 ]] || fail "the old node is not first on PATH"

first=$(PATH=$old_path "$tree/scripts/setup" 2>&1) || fail "setup failed: $first"
grep -q "^\[setup\] Node v18.20.4 is older than 20.19.0: fetching Node " <<<"$first" || fail "setup said: $first"
private=$(find "$tree/.cache" -maxdepth 3 -path '*/bin/node' -type f)
[[ -n $private ]] || fail "no Node in $tree/.cache: $(ls -R "$tree/.cache")"
version=$("$private" --version)
[[ $version == v20.* ]] || fail "the fetched Node is $version"
# Nothing of the download is left beside it.
[[ $(find "$tree/.cache" -mindepth 1 -maxdepth 1) == "$(dirname "$(dirname "$private")")" ]] ||
  fail "the cache holds $(ls -a "$tree/.cache")"

backend=$(PATH=$old_path "$tree/scripts/local-backend" 2>&1) || fail "scripts/local-backend failed: $backend"
[[ $backend == "backend on $version" ]] || fail "scripts/local-backend ran $backend, not Node $version"

again=$(PATH=$old_path "$tree/scripts/setup" 2>&1) || fail "setup failed the second time: $again"
! grep -q "fetching" <<<"$again" || fail "the second setup fetched again: $again"
[[ $("$private" --version) == "$version" ]] || fail "the second setup changed the Node"
echo "1 passed, 0 failed"
