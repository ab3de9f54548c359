#!/usr/bin/env python3
"""Which native module may include which, and that every include is rooted.

native/app, the composition root, includes anything and nothing includes it.
The features use the foundation (native/lib, config) and the sound server's
door (native/platform), and another feature only where FEATURE_USES lets
them; they reach the desktop shell through lib's AppHandle, so only the root
includes native/shell. The doors and the foundation include nothing above
them. Test helpers (any tests/ folder) and the scripted platform
(platform/fake) are for tests and benchmarks only; the tree's own tests/ reach
anything.

A quoted include names its file from the include root: "lib/result.h" for
native/lib/result.h, "config/acl.h" for config/acl.h. The headers the build
generates are named as they are (GENERATED).

    check_native_layers.py [TREE]
"""

import os
import re
import subprocess
import sys

from layer_check import run

ROOT = "app"
FOUNDATION = {"lib": set(), "config": set()}
DOORS = {"platform": {"lib"}, "shell": {"lib", "config"}}
FEATURES_SHARE = {"lib", "config", "platform"}
FEATURE_USES = {
    "meeting_detector": set(),
    "recording": {"system_audio"},
    "recording_opus": {"recording"},
    "reminders": set(),
    "system_audio": set(),
    "updater": set(),
}
GENERATED = {"nemba_desktop_entry.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")


def module_of(name):
    """The module a rooted name (or a file's path in the tree) belongs to."""
    parts = name.split("/")
    if parts[0] == "native" and len(parts) > 2:
        return parts[1]
    return parts[0]


def is_test_code(path):
    folders = path.split("/")[:-1]
    return "tests" in folders or "bench" in folders


def tests_only(path, name):
    """Whether `name` is for tests only as `path` sees it: a tests/ folder, or
    the scripted platform outside native/platform."""
    if "/tests/" in f"/{name}":
        return True
    return name.startswith("platform/fake/") and module_of(path) != "platform"


def may_use(source, target):
    if source == target or source == ROOT:
        return True
    if source in FOUNDATION:
        return target in FOUNDATION[source]
    if source in DOORS:
        return target in DOORS[source]
    if source in FEATURE_USES:
        return target in FEATURES_SHARE or target in FEATURE_USES[source]
    return False


def layer_refusal(path, name):
    """Why the file at `path` (relative to the tree) may not include `name`, or None."""
    if name in GENERATED:
        return None
    source, target = module_of(path), module_of(name)
    if is_test_code(path):
        if source == "tests" or tests_only(path, name):
            return None
    elif tests_only(path, name):
        return f"{name} is for tests only: product files never include it"
    if target == ROOT and source != ROOT:
        return "native/app is the composition root: nothing includes it"
    if may_use(source, target):
        return None
    return f"{source} may not include {target} (tests/lint/check_native_layers.py)"


def root_refusal(tree, name):
    """Why `name` is not named from the include root, or None."""
    if name in GENERATED:
        return None
    if name.startswith("native/"):
        return f'"{name}" is named from native/: "{name[len("native/"):]}"'
    base = "" if name.split("/")[0] in ("config", "tests") else "native"
    if os.path.isfile(os.path.join(tree, base, name)):
        return None
    return f'"{name}" names no file from the include root (native/ for native headers, the tree for config/ and tests/)'


def findings(tree, path):
    with open(os.path.join(tree, path), encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            reason = root_refusal(tree, name) or layer_refusal(path, name)
            if reason:
                yield f"{path}:{number}: {reason}"


def tracked_sources(tree):
    listing = subprocess.run(["git", "-C", tree, "ls-files", "native", "config", "tests"],
                             check=True, capture_output=True, text=True).stdout.split()
    return [name for name in listing if name.endswith(SOURCE_SUFFIXES)]


def main():
    return run("native layers", "refused includes", tracked_sources, findings)


if __name__ == "__main__":
    sys.exit(main())
