#!/usr/bin/env python3
"""Which file of the local backend (tools/local-backend) may import which.

Its layers, from the top: the start (START: the composition root, which
imports anything and which nothing imports); the areas that answer requests,
each module of src/modules and the realtime feeds; the services they use
(src/rest, src/storage, src/functions, src/database); and the base files
directly in src/. A file imports its own area's or service's files and what
lies below it, never beside or above it: one module never imports another.
src/database is reached only through its front door, src/database/index.js.
The tests, their helpers and the benchmarks (every file outside src/) import
anything; nothing in src/ imports them or anything outside the backend.

    check_backend_layers.py [TREE]
"""

import os
import re
import subprocess
import sys

from layer_check import run

BACKEND = "tools/local-backend"
START = {"src/main.js", "src/app.js", "src/data-folder.js", "src/request-pipeline.js"}
AREAS = {"modules", "realtime"}
SERVICES = {"rest", "storage", "functions", "database"}
# A folder whose every file is an area of its own.
ONE_AREA_A_FILE = {"modules"}
DOORS = {"src/database": "src/database/index.js"}
RANK = {"start": 3, "area": 2, "service": 1, "base": 0}

IMPORT = re.compile(
    r"""\b(?:import|export)\b[^;"'`]*?\bfrom\s*["']([^"']+)["']"""
    r"""|\bimport\s*["']([^"']+)["']"""
    r"""|\bimport\(\s*["']([^"']+)["']\s*\)"""
)
SOURCE_SUFFIXES = (".js", ".mjs", ".cjs")


def unit_of(path):
    """(layer, unit) of a file named from the backend's folder; layer None for a
    folder of src/ in no layer, "tests" for a file outside src/."""
    parts = path.split("/")
    if parts[0] != "src":
        return "tests", parts[0]
    if len(parts) == 2:
        return ("start", path) if path in START else ("base", "base")
    folder = parts[1]
    if folder in AREAS:
        return "area", path if folder in ONE_AREA_A_FILE else f"src/{folder}"
    if folder in SERVICES:
        return "service", f"src/{folder}"
    return None, f"src/{folder}"


def layer_refusal(path, specifier):
    """Why the backend file `path` may not import `specifier`, or None."""
    if not specifier.startswith("."):
        return None
    target = os.path.normpath(os.path.join(os.path.dirname(path), specifier))
    source_layer, source_unit = unit_of(path)
    if source_layer == "tests":
        return None
    if source_layer is None:
        return f"{source_unit} is in no layer (tests/lint/check_backend_layers.py)"
    if target.startswith(".."):
        return f"{specifier} lies outside the backend: src/ imports only its own files"
    target_layer, target_unit = unit_of(target)
    if target_layer == "tests":
        return f"{target} is for tests and benchmarks only: src/ never imports it"
    if target_layer is None:
        return f"{target_unit} is in no layer (tests/lint/check_backend_layers.py)"
    if target_layer == "start" and source_layer != "start":
        return f"{target} is part of the start, the composition root: nothing imports it"
    door = DOORS.get(target_unit)
    if door and source_unit != target_unit and target != door:
        return f"{target_unit} is reached through its front door, {door}"
    if source_layer == "start" or source_unit == target_unit or RANK[target_layer] < RANK[source_layer]:
        return None
    return (f"{path} ({source_layer}) may not import {target} ({target_layer}): imports point down the layers"
            " (tests/lint/check_backend_layers.py)")


def imports(text):
    """(line number, specifier) of each import and re-export in a module's text."""
    for match in IMPORT.finditer(text):
        specifier = next(group for group in match.groups() if group is not None)
        yield text.count("\n", 0, match.start()) + 1, specifier


def findings(tree, path):
    with open(os.path.join(tree, BACKEND, path), encoding="utf-8") as source:
        text = source.read()
    for number, specifier in imports(text):
        reason = layer_refusal(path, specifier)
        if reason:
            yield f"{BACKEND}/{path}:{number}: {reason}"


def backend_sources(tree):
    """The backend's modules, tracked or new (not ignored), named from its folder."""
    listing = subprocess.run(
        ["git", "-C", tree, "ls-files", "--cached", "--others", "--exclude-standard", BACKEND],
        check=True, capture_output=True, text=True).stdout.split()
    return [os.path.relpath(name, BACKEND) for name in listing
            if name.endswith(SOURCE_SUFFIXES) and os.path.isfile(os.path.join(tree, name))]


def main():
    return run("backend layers", "refused imports", backend_sources, findings)


if __name__ == "__main__":
    sys.exit(main())
