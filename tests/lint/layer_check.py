"""What the layer checks share: the run over a tree and its report."""

import os
import sys


def run(what, refused, sources, findings):
    """Checks every file `sources(tree)` names for the tree given on the command
    line (else this folder), prints each of its `findings(tree, path)` and
    returns the exit status: 1 when anything was refused."""
    tree = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.getcwd())
    files = sources(tree)
    found = [finding for path in files for finding in findings(tree, path)]
    for finding in found:
        print(finding, file=sys.stderr)
    if found:
        print(f"{what}: {len(found)} {refused}", file=sys.stderr)
        return 1
    print(f"{what}: {len(files)} files hold")
    return 0
