#!/usr/bin/env bash
# scripts/setup on a machine whose Node is too old for the build: it brings the
# project's own Node into the tree's cache folder, the scripts run it ahead of
# the old one, lint reads none of it, and a second setup keeps it without
# fetching again; a registry that has no such Node gets npm's own reason told.
#   private_node.sh SOURCE_DIR
# Runs on a copy of scripts/ in a folder of its own. The Node binary package
# comes from a registry of the test's own on loopback (registry.py), through
# the machine's npm with a cache of its own: a package that stands for the
# real one, a Node that marks itself before it runs the machine's.
set -euo pipefail
source_dir=$(cd "${1:?source folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
registry_pid=
trap '[[ -z $registry_pid ]] || kill "$registry_pid"; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tree=$work/tree
mkdir -p "$tree/tools/local-backend/src" "$tree/tools/local-backend/node_modules" "$tree/tests/lint"
cp -r "$source_dir/scripts" "$tree/"
cp "$source_dir/.flake8" "$source_dir/.gitignore" "$tree/"
cp "$source_dir/tests/lint/check_python.sh" "$tree/tests/lint/"
echo 'print("the tree'"'"'s own Python")' >"$tree/tests/lint/own.py"
echo 'console.log("backend on " + process.env.NEMBA_TEST_NODE);' >"$tree/tools/local-backend/src/main.js"

# A recent Node to stand behind both the old one and the fetched one: the
# source tree's own where setup brought one.
# shellcheck source=scripts/node-env
root=$source_dir source "$source_dir/scripts/node-env"
real_node=$(command -v node) || fail "no node on PATH to stand behind the old one"
[[ $("$real_node" --version) =~ ^v(2[0-9]|[3-9][0-9])\. ]] || fail "the node on PATH is $("$real_node" --version)"

# An old Node that works (npm runs on it) but says it is 18.
mkdir -p "$work/old"
cat >"$work/old/node" <<SCRIPT
#!/bin/sh
[ "\$1" = --version ] && { echo v18.20.4; exit 0; }
NEMBA_TEST_NODE=old exec "$real_node" "\$@"
SCRIPT
chmod +x "$work/old/node"
old_path=$work/old:$PATH
[[ $(PATH=$old_path node --version) == v18.20.4 ]] || fail "the old node is not first on PATH"

# The registry's Node binary package: bin/node, and the Python that Node's own
# package ships in share/doc (with findings flake8 would report).
version=$(sed -n 's/^nemba_node_version=//p' "$source_dir/scripts/node-env")
case $(uname -m) in x86_64) platform=linux-x64 ;; aarch64) platform=linux-arm64 ;; *) fail "no platform for $(uname -m)" ;; esac
package=$work/package/package
mkdir -p "$package/bin" "$package/share/doc/node" "$work/packages"
echo "{\"name\": \"node-$platform\", \"version\": \"$version\"}" >"$package/package.json"
cat >"$package/bin/node" <<SCRIPT
#!/bin/sh
[ "\$1" = --version ] && { echo v$version; exit 0; }
NEMBA_TEST_NODE=cache exec "$real_node" "\$@"
SCRIPT
chmod -x "$package/bin/node"
printf 'import os,sys\ndef lldb_command(debugger, x) :\n  return  1\n' >"$package/share/doc/node/lldb_commands.py"
tar -czf "$work/packages/node-$platform-$version.tgz" -C "$work/package" package

"$here/registry.py" "$work/packages" >"$work/registry.address" &
registry_pid=$!
for _ in $(seq 1 100); do [[ -s $work/registry.address ]] && break; sleep 0.05; done
registry=$(<"$work/registry.address")
[[ -n $registry ]] || fail "the registry did not start"
npm_settings=(npm_config_cache="$work/npm-cache" npm_config_update_notifier=false npm_config_fetch_retries=0
  npm_config_audit=false npm_config_fund=false)
setup() { env PATH="$old_path" "${npm_settings[@]}" npm_config_registry="$1" "$tree/scripts/setup" 2>&1; }

# A registry without the package: setup fails and says what npm said.
said=$(setup "${registry}missing/") && fail "setup passed without a Node to fetch: $said"
if ! grep -q "^\[setup\] could not fetch Node $version" <<<"$said" || ! grep -q "^\[setup\] .*404" <<<"$said"; then
  fail "a failed fetch said: $said"
fi

first=$(setup "$registry") || fail "setup failed: $first"
grep -q "^\[setup\] Node v18.20.4 is older than 20.19.0: fetching Node $version" <<<"$first" || fail "setup said: $first"
private=$tree/.cache/node-$version/bin/node
[[ -x $private && $("$private" --version) == "v$version" ]] || fail "no Node $version in $tree/.cache: $(ls -R "$tree/.cache")"
# Nothing of the download is left beside it.
leftover=$(find "$tree/.cache" -mindepth 1 -maxdepth 1 -name 'node-fetch*')
[[ -z $leftover ]] || fail "the download left $leftover"

backend=$(PATH=$old_path "$tree/scripts/local-backend" 2>&1) || fail "scripts/local-backend failed: $backend"
[[ $backend == "backend on cache" ]] || fail "scripts/local-backend ran the $backend Node, not the one in .cache"

# Lint reads the tree's own files only, not the Python of the fetched Node.
git -C "$tree" init -q && git -C "$tree" add -A
lint=$(bash "$tree/tests/lint/check_python.sh" "$tree" 2>&1) || fail "lint failed with the fetched Node in .cache: $lint"
lint=$(cd "$tree" && flake8 2>&1) || fail "a plain flake8 failed with the fetched Node in .cache: $lint"

again=$(setup "$registry") || fail "setup failed the second time: $again"
! grep -q "fetching" <<<"$again" || fail "the second setup fetched again: $again"
[[ $("$private" --version) == "v$version" ]] || fail "the second setup changed the Node"
echo "1 passed, 0 failed"
