#!/usr/bin/env bash
# Runs a power-cut test where it may mount FUSE: as root as it is; as anyone
# else in a user and mount namespace of the test's own, where the same
# account holds the capabilities to mount (and detach) the file system.
#   own_namespace.sh COMMAND [ARG...]
# Exits 77, with one line saying why, where this machine allows neither.
set -euo pipefail
if [[ $(id -u) == 0 ]]; then
  exec "$@"
fi
if [[ ! -r /dev/fuse || ! -w /dev/fuse ]]; then
  echo "[powercut] skipped: /dev/fuse is not open to $(id -un); the power-cut file system needs it"
  exit 77
fi
namespace=(unshare --user --map-current-user --keep-caps --mount)
if ! said=$("${namespace[@]}" true 2>&1); then
  echo "[powercut] skipped: no user namespace of its own for $(id -un) here ($said)"
  exit 77
fi
exec "${namespace[@]}" "$@"
