#!/usr/bin/python3
"""The power-cut file system keeps, at a cut, exactly what was made durable.

Each case gets its own folder: its files exist (durably) before the mount,
the case acts on them through the mount, and after one cut the backing
folder must hold the case's expected tree, byte for byte.
"""

import os
import stat
import subprocess
import sys
import tempfile

from mount import Mount

syncs = 0


def sync_file(path, data_only=False):
    global syncs
    fd = os.open(path, os.O_RDONLY)
    (os.fdatasync if data_only else os.fsync)(fd)
    os.close(fd)
    syncs += 1


def sync_dir(path):
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    os.fsync(fd)
    os.close(fd)


def write(path, data, flags=os.O_WRONLY | os.O_CREAT | os.O_TRUNC, offset=None):
    fd = os.open(path, flags, 0o644)
    if offset is None:
        os.write(fd, data)
    else:
        os.pwrite(fd, data, offset)
    os.close(fd)


def synced_new_file(d):
    write(f"{d}/f", b"kept")
    sync_file(f"{d}/f")
    sync_dir(d)


def unsynced_overwrite_and_append(d):
    write(f"{d}/f", b"NEW", os.O_WRONLY, offset=0)
    write(f"{d}/f", b" tail", os.O_WRONLY | os.O_APPEND)


def unsynced_truncate(d):
    os.truncate(f"{d}/f", 5)


def synced_data_unsynced_name(d):
    write(f"{d}/f", b"data")
    sync_file(f"{d}/f")


def rename_alone(d):
    os.rename(f"{d}/a", f"{d}/b")


def rename_then_folder_sync(d):
    os.rename(f"{d}/a", f"{d}/b")
    sync_dir(d)


def unlink_alone(d):
    os.unlink(f"{d}/a")


def unlink_then_folder_sync(d):
    os.unlink(f"{d}/a")
    sync_dir(d)


def replace_durably(d):
    write(f"{d}/tmp", b"new")
    sync_file(f"{d}/tmp")
    os.rename(f"{d}/tmp", f"{d}/a")
    sync_dir(d)


def replace_without_folder_sync(d):
    write(f"{d}/tmp", b"new")
    sync_file(f"{d}/tmp")
    os.rename(f"{d}/tmp", f"{d}/a")


def folder_whose_parent_was_not_synced(d):
    os.mkdir(f"{d}/sub")
    write(f"{d}/sub/f", b"x")
    sync_file(f"{d}/sub/f")
    sync_dir(f"{d}/sub")


def folder_made_durable(d):
    os.mkdir(f"{d}/sub")
    write(f"{d}/sub/f", b"x")
    sync_file(f"{d}/sub/f")
    sync_dir(f"{d}/sub")
    sync_dir(d)


def removed_folder_unsynced(d):
    os.unlink(f"{d}/sub/f")
    os.rmdir(f"{d}/sub")


def fdatasync_then_more(d):
    fd = os.open(f"{d}/log", os.O_WRONLY | os.O_APPEND)
    os.write(fd, b"b")
    os.fdatasync(fd)
    os.write(fd, b"c")
    os.close(fd)
    global syncs
    syncs += 1


def synced_writes(d):
    global syncs
    write(f"{d}/f", b"XY", os.O_WRONLY | os.O_DSYNC, offset=2)
    syncs += 1


def hard_link_durable(d):
    os.link(f"{d}/a", f"{d}/b")
    sync_dir(d)


def other_account_file(d):
    os.chmod(d, 0o777)
    script = f"import os\nfd = os.open('{d}/f', os.O_WRONLY | os.O_CREAT, 0o600)\nos.write(fd, b'mine')\n" \
             f"os.fsync(fd)\nos.close(fd)\nfd = os.open('{d}', os.O_RDONLY)\nos.fsync(fd)\n"
    subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c", script],
                   check=True)
    global syncs
    syncs += 1


def unsynced_chmod(d):
    os.chmod(f"{d}/f", 0o600)


def folder_chmod_synced(d):
    os.chmod(f"{d}/sub", 0o700)
    sync_dir(f"{d}/sub")


TEN_K = b"0123456789" * 1000

# name, files before the mount, what the case does, the tree after the cut[, modes after the cut]
CASES = [
    ("synced new file", {}, synced_new_file, {"f": b"kept"}),
    ("unsynced overwrite and append", {"f": b"old contents"}, unsynced_overwrite_and_append, {"f": b"old contents"}),
    ("unsynced truncate", {"f": TEN_K}, unsynced_truncate, {"f": TEN_K}),
    ("synced data, unsynced name", {}, synced_data_unsynced_name, {}),
    ("rename alone", {"a": b"x"}, rename_alone, {"a": b"x"}),
    ("rename, folder synced", {"a": b"x"}, rename_then_folder_sync, {"b": b"x"}),
    ("unlink alone", {"a": b"x"}, unlink_alone, {"a": b"x"}),
    ("unlink, folder synced", {"a": b"x"}, unlink_then_folder_sync, {}),
    ("replace durably", {"a": b"old"}, replace_durably, {"a": b"new"}),
    ("replace, folder not synced", {"a": b"old"}, replace_without_folder_sync, {"a": b"old"}),
    ("new folder, parent not synced", {}, folder_whose_parent_was_not_synced, {}),
    ("new folder made durable", {}, folder_made_durable, {"sub/": None, "sub/f": b"x"}),
    ("removed folder, unsynced", {"sub/f": b"x"}, removed_folder_unsynced, {"sub/": None, "sub/f": b"x"}),
    ("fdatasync, then more", {"log": b"a"}, fdatasync_then_more, {"log": b"ab"}),
    ("O_DSYNC write", {"f": b"abcd"}, synced_writes, {"f": b"abXY"}),
    ("hard link, folder synced", {"a": b"x"}, hard_link_durable, {"a": b"x", "b": b"x"}),
    ("unsynced chmod", {"f": b"x"}, unsynced_chmod, {"f": b"x"}, {"f": 0o644}),
    ("folder chmod, folder synced", {"sub/f": b"x"}, folder_chmod_synced, {"sub/": None, "sub/f": b"x"},
     {"sub": 0o700}),
]
# A second account exists only for root; another user runs the test in a user
# namespace of its own, where its account is the only one.
AS_ROOT = os.geteuid() == 0
if AS_ROOT:
    CASES.append(("another account's synced file", {}, other_account_file, {"f": b"mine"}))


def tree(root):
    found = {}
    for top, dirs, files in os.walk(root):
        rel = os.path.relpath(top, root)
        for name in dirs:
            found[os.path.normpath(os.path.join(rel, name)) + "/"] = None
        for name in files:
            with open(os.path.join(top, name), "rb") as f:
                found[os.path.normpath(os.path.join(rel, name))] = f.read()
    return found


def lay_out(root, files):
    os.makedirs(root)
    for rel, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
        with open(os.path.join(root, rel), "wb") as f:
            f.write(data)


def check_cut(work):
    backing, mountpoint = f"{work}/cut", f"{work}/cut-mnt"
    os.makedirs(mountpoint)
    for i, (_, before, *_) in enumerate(CASES):
        lay_out(f"{backing}/{i}", before)
    mount = Mount(backing, mountpoint)
    try:
        for i, (_, _, act, *_) in enumerate(CASES):
            act(f"{mountpoint}/{i}")
        outcome = mount.cut()
    finally:
        mount.close()
    failures = []
    for i, (name, _, _, expected, *modes) in enumerate(CASES):
        got = tree(f"{backing}/{i}")
        if got != expected:
            failures.append(f"{name}: expected {expected}, found {got}")
        for rel, mode in (modes[0] if modes else {}).items():
            found = stat.S_IMODE(os.stat(f"{backing}/{i}/{rel}").st_mode)
            if found != mode:
                failures.append(f"{name}: {rel} has mode {found:o}, not {mode:o}")
    if AS_ROOT:
        owner = os.stat(f"{backing}/{len(CASES) - 1}/f").st_uid
        if owner != 65534:
            failures.append(f"another account's file belongs to {owner} after the cut")
    if outcome["syncs"] != syncs:
        failures.append(f"syncs seen: {outcome['syncs']}, made: {syncs}")
    if os.path.ismount(mountpoint) or os.path.exists(backing + ".powercut-keep"):
        failures.append("the cut left the mount or its keep folder behind")
    return failures


def check_clean_stop(work):
    backing, mountpoint = f"{work}/stop", f"{work}/stop-mnt"
    os.makedirs(mountpoint)
    lay_out(backing, {"a": b"x"})
    mount = Mount(backing, mountpoint)
    try:
        write(f"{mountpoint}/b", b"never synced")
        os.rename(f"{mountpoint}/a", f"{mountpoint}/c")
        outcome = mount.stop()
    finally:
        mount.close()
    got = tree(backing)
    if got != {"b": b"never synced", "c": b"x"} or outcome["cut"]:
        return [f"a clean stop should keep everything; found {got}, outcome {outcome}"]
    return []


def main():
    with tempfile.TemporaryDirectory(prefix="powercut-selftest-") as work:
        os.chmod(work, 0o755)
        failures = check_cut(work) + check_clean_stop(work)
    for failure in failures:
        print(f"FAIL {failure}")
    print("[powercut-selftest] " + ("failed" if failures else f"{len(CASES) + 1} cases held"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
