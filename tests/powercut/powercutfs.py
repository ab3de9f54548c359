#!/usr/bin/python3
"""A pass-through FUSE file system that can lose power.

Every operation goes straight through to a backing folder. Alongside, the
file system remembers what the last fsync/fdatasync made durable: for a file
its bytes and size (and mode and owner), for a directory its names (a
directory fsync makes its creations, renames and unlinks durable). At a cut
(SIGUSR1) it refuses every further operation, puts the backing folder back to
exactly that durable state, unmounts and exits. A plain stop (SIGTERM or
SIGINT) unmounts and keeps everything, as a clean shutdown would.

    powercutfs.py BACKING MOUNTPOINT [--status FILE] [--ready FILE]

It prints "[powercut] ready" (and writes --ready) once the mount answers, and
writes --status as JSON when it exits: syncs seen, directory syncs seen,
whether it was cut, and how many files and names the cut reverted.

Bytes the cut throws away must still be reachable while the mount runs, so
the folder beside BACKING named BACKING.powercut-keep holds every unlinked
file and removed directory until the end (it has to be on the same file
system as BACKING). Inode numbers therefore never repeat during one mount,
which is what lets them name files here.
"""

import argparse
import ctypes
import errno
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import threading

import fusepy

BLOCK = 4096
# The kernel follows an O_SYNC/O_DSYNC write with an fsync of its own, and direct I/O wants aligned
# buffers that a Python bytes is not: the backing folder needs neither flag.
PASSED_ON_FLAGS = os.O_DSYNC | os.O_SYNC | os.O_DIRECT
LOG = "[powercut]"


def log(message):
    print(f"{LOG} {message}", file=sys.stderr, flush=True)


def open_for_undo(path, flags, mode=0o777):
    """A writer's descriptor must also read: the bytes it overwrites are kept first."""
    if flags & os.O_ACCMODE == os.O_WRONLY:
        try:
            return os.open(path, (flags & ~os.O_ACCMODE) | os.O_RDWR, mode)
        except PermissionError:
            pass
    return os.open(path, flags, mode)


class FileUndo:
    """The durable state of one file while it differs from the live one."""

    def __init__(self, size, mode, uid, gid):
        self.size = size
        self.mode = mode
        self.uid = uid
        self.gid = gid
        self.blocks = {}  # block index -> its durable bytes (blocks below self.size only)


class PowerCutFS(fusepy.Operations):
    use_ns = True

    def __init__(self, backing, keep):
        self.backing = os.path.realpath(backing)
        self.keep = keep
        self.mutex = threading.RLock()
        self.cut_done = False
        self.syncs = 0
        self.dir_syncs = 0
        self.files = {}  # inode -> FileUndo, for files changed since their last sync
        self.names = {}  # directory inode -> {name: entry}, for directories changed since their last sync
        self.removed_dirs = {}  # directory inode -> its path in the keep folder
        self.kept_files = {}  # inode -> a path in the keep folder that holds it
        self.handles = {}  # our handle -> (fd, inode, appends)
        self.next_handle = 1
        self.root_ino = os.lstat(self.backing).st_ino
        self.ready_callbacks = []

    # --- bookkeeping -----------------------------------------------------

    def real(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def guard(self):
        if self.cut_done:
            raise fusepy.FuseOSError(errno.EIO)

    @staticmethod
    def entry_of(full):
        st = os.lstat(full)
        target = os.readlink(full) if stat.S_ISLNK(st.st_mode) else None
        return {"ino": st.st_ino, "mode": st.st_mode, "uid": st.st_uid, "gid": st.st_gid,
                "rdev": st.st_rdev, "target": target}

    def note_names_change(self, dir_full):
        """Snapshot a directory's names before its first change since its last sync."""
        ino = os.lstat(dir_full).st_ino
        if ino not in self.names:
            self.names[ino] = {name: self.entry_of(os.path.join(dir_full, name)) for name in os.listdir(dir_full)}

    def note_file_change(self, st):
        if st.st_ino not in self.files:
            self.files[st.st_ino] = FileUndo(st.st_size, st.st_mode, st.st_uid, st.st_gid)
        return self.files[st.st_ino]

    def save_blocks(self, fd, st, start, end):
        """Keep the durable bytes of [start, end) before they are overwritten."""
        undo = self.note_file_change(st)
        end = min(end, undo.size)
        if start >= end:
            return
        for index in range(start // BLOCK, (end - 1) // BLOCK + 1):
            if index not in undo.blocks:
                undo.blocks[index] = os.pread(fd, BLOCK, index * BLOCK)

    def keep_before_unlink(self, full):
        """Link a file about to lose a name into the keep folder, so a cut can bring it back."""
        st = os.lstat(full)
        if stat.S_ISDIR(st.st_mode) or st.st_ino in self.kept_files:
            return
        kept = os.path.join(self.keep, f"file-{st.st_ino}")
        if stat.S_ISLNK(st.st_mode):
            return  # a symlink's entry carries its target; nothing to keep
        os.link(full, kept, follow_symlinks=False)
        self.kept_files[st.st_ino] = kept

    def remove_dir(self, full):
        """Move an empty folder into the keep folder, so a cut can bring back its durable names."""
        self.note_names_change(full)
        ino = os.lstat(full).st_ino
        kept = os.path.join(self.keep, f"dir-{ino}")
        os.rename(full, kept)
        self.removed_dirs[ino] = kept

    def set_owner(self, full):
        uid, gid, _ = fusepy.fuse_get_context()
        os.lchown(full, uid, gid)

    # --- namespace operations ------------------------------------------

    def getattr(self, path, fh=None):
        with self.mutex:
            self.guard()
            if fh and fh.fh in self.handles:
                st = os.fstat(self.handles[fh.fh][0])
            else:
                st = os.lstat(self.real(path))
            keys = ("st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size", "st_blocks",
                    "st_atime_ns", "st_mtime_ns", "st_ctime_ns", "st_rdev")
            attrs = {k: getattr(st, k) for k in keys}
            for k in ("st_atime", "st_mtime", "st_ctime"):
                attrs[k] = attrs.pop(k + "_ns")
            if st.st_ino in self.kept_files:
                attrs["st_nlink"] -= 1  # the keep folder's link is ours, not the program's
            return attrs

    def readdir(self, path, fh):
        with self.mutex:
            self.guard()
            return [".", ".."] + os.listdir(self.real(path))

    def readlink(self, path):
        with self.mutex:
            self.guard()
            return os.readlink(self.real(path))

    def statfs(self, path):
        with self.mutex:
            self.guard()
            sv = os.statvfs(self.real(path))
            keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
                    "f_frsize", "f_namemax")
            return {k: getattr(sv, k) for k in keys}

    def mknod(self, path, mode, dev):
        with self.mutex:
            self.guard()
            full = self.real(path)
            self.note_names_change(os.path.dirname(full))
            os.mknod(full, mode, dev)
            self.set_owner(full)
            self.note_file_change(os.lstat(full)).size = 0

    def mkdir(self, path, mode):
        with self.mutex:
            self.guard()
            full = self.real(path)
            self.note_names_change(os.path.dirname(full))
            os.mkdir(full, mode)
            self.set_owner(full)
            self.names[os.lstat(full).st_ino] = {}

    def rmdir(self, path):
        with self.mutex:
            self.guard()
            full = self.real(path)
            if os.listdir(full):
                raise fusepy.FuseOSError(errno.ENOTEMPTY)
            self.note_names_change(os.path.dirname(full))
            self.remove_dir(full)

    def unlink(self, path):
        with self.mutex:
            self.guard()
            full = self.real(path)
            self.note_names_change(os.path.dirname(full))
            self.keep_before_unlink(full)
            os.unlink(full)

    def symlink(self, target, source):
        # fusepy passes (link path, what it points at)
        with self.mutex:
            self.guard()
            full = self.real(target)
            self.note_names_change(os.path.dirname(full))
            os.symlink(source, full)
            self.set_owner(full)

    def link(self, target, source):
        # fusepy passes (new name, existing file)
        with self.mutex:
            self.guard()
            full = self.real(target)
            self.note_names_change(os.path.dirname(full))
            os.link(self.real(source), full, follow_symlinks=False)

    def rename(self, old, new):
        with self.mutex:
            self.guard()
            old_full, new_full = self.real(old), self.real(new)
            self.note_names_change(os.path.dirname(old_full))
            self.note_names_change(os.path.dirname(new_full))
            if os.path.lexists(new_full):
                replaced = os.lstat(new_full)
                if stat.S_ISDIR(replaced.st_mode):
                    if not stat.S_ISDIR(os.lstat(old_full).st_mode):
                        raise fusepy.FuseOSError(errno.EISDIR)
                    if os.listdir(new_full):
                        raise fusepy.FuseOSError(errno.ENOTEMPTY)
                    self.remove_dir(new_full)
                elif os.lstat(old_full).st_ino != replaced.st_ino:
                    self.keep_before_unlink(new_full)
            os.rename(old_full, new_full)

    def chmod(self, path, mode):
        with self.mutex:
            self.guard()
            full = self.real(path)
            self.note_file_change(os.lstat(full))
            os.chmod(full, mode)

    def chown(self, path, uid, gid):
        with self.mutex:
            self.guard()
            full = self.real(path)
            self.note_file_change(os.lstat(full))
            os.lchown(full, uid, gid)

    def utimens(self, path, times=None):
        with self.mutex:
            self.guard()
            os.utime(self.real(path), ns=times, follow_symlinks=False)

    def truncate(self, path, length, fh=None):
        with self.mutex:
            self.guard()
            if fh and fh.fh in self.handles:
                fd = self.handles[fh.fh][0]
                self.save_blocks(fd, os.fstat(fd), length, 1 << 62)
                os.ftruncate(fd, length)
                return
            fd = os.open(self.real(path), os.O_RDWR)
            try:
                self.save_blocks(fd, os.fstat(fd), length, 1 << 62)
                os.ftruncate(fd, length)
            finally:
                os.close(fd)

    # --- file handles ----------------------------------------------------

    def add_handle(self, fd, fi, flags):
        handle = self.next_handle
        self.next_handle += 1
        self.handles[handle] = (fd, os.fstat(fd).st_ino, bool(flags & os.O_APPEND))
        fi.fh = handle
        return 0

    def open(self, path, fi):
        with self.mutex:
            self.guard()
            flags = fi.flags & ~(os.O_CREAT | os.O_EXCL)
            fd = open_for_undo(self.real(path), flags & ~(os.O_TRUNC | PASSED_ON_FLAGS))
            if flags & os.O_TRUNC:
                self.save_blocks(fd, os.fstat(fd), 0, 1 << 62)
                os.ftruncate(fd, 0)
            return self.add_handle(fd, fi, flags)

    def create(self, path, mode, fi):
        with self.mutex:
            self.guard()
            full = self.real(path)
            self.note_names_change(os.path.dirname(full))
            fd = open_for_undo(full, (fi.flags | os.O_CREAT) & ~(os.O_TRUNC | PASSED_ON_FLAGS), mode)
            self.set_owner(full)
            self.note_file_change(os.fstat(fd)).size = 0
            return self.add_handle(fd, fi, fi.flags)

    def read(self, path, size, offset, fi):
        with self.mutex:
            self.guard()
            return os.pread(self.handles[fi.fh][0], size, offset)

    def write(self, path, data, offset, fi):
        with self.mutex:
            self.guard()
            fd, _, appends = self.handles[fi.fh]
            st = os.fstat(fd)
            if appends:
                offset = st.st_size
            self.save_blocks(fd, st, offset, offset + len(data))
            return os.pwrite(fd, data, offset)

    def flush(self, path, fi):
        return 0

    def release(self, path, fi):
        with self.mutex:
            handle = self.handles.pop(fi.fh, None)
            if handle:
                os.close(handle[0])
            return 0

    def fsync(self, path, datasync, fi):
        with self.mutex:
            self.guard()
            self.syncs += 1
            self.files.pop(self.handles[fi.fh][1], None)
            return 0

    def opendir(self, path):
        with self.mutex:
            self.guard()
            return os.lstat(self.real(path)).st_ino

    def releasedir(self, path, fh):
        return 0

    def fsyncdir(self, path, datasync, fh):
        with self.mutex:
            self.guard()
            self.dir_syncs += 1
            self.names.pop(fh, None)
            return 0

    def init(self, path):
        for callback in self.ready_callbacks:
            threading.Thread(target=callback, daemon=True).start()

    # --- the cut -----------------------------------------------------------

    def live_paths(self):
        """Where each inode can be found now: in the tree, or in the keep folder."""
        found = {}
        for top, dirs, files in os.walk(self.backing):
            for name in dirs + files:
                full = os.path.join(top, name)
                found.setdefault(os.lstat(full).st_ino, full)
        found.update(self.removed_dirs)
        for ino, kept in self.kept_files.items():
            found.setdefault(ino, kept)
        return found

    def durable_names(self, dir_ino, found):
        if dir_ino in self.names:
            return self.names[dir_ino]
        full = self.backing if dir_ino == self.root_ino else found[dir_ino]
        return {name: self.entry_of(os.path.join(full, name)) for name in os.listdir(full)}

    def restore_contents(self, found):
        reverted = 0
        for ino, undo in self.files.items():
            full = found.get(ino)
            if full is None:
                continue
            st = os.lstat(full)
            if stat.S_ISREG(st.st_mode):
                fd = os.open(full, os.O_WRONLY)
                try:
                    for index, old in undo.blocks.items():
                        os.pwrite(fd, old, index * BLOCK)
                    os.ftruncate(fd, undo.size)
                finally:
                    os.close(fd)
            if not stat.S_ISLNK(st.st_mode):
                os.chmod(full, stat.S_IMODE(undo.mode))
            os.lchown(full, undo.uid, undo.gid)
            reverted += 1
        return reverted

    def rebuild(self, dir_ino, into, found):
        for name, entry in self.durable_names(dir_ino, found).items():
            target = os.path.join(into, name)
            mode = entry["mode"]
            if stat.S_ISDIR(mode):
                os.mkdir(target)
                self.rebuild(entry["ino"], target, found)
                os.chmod(target, stat.S_IMODE(mode))
            elif stat.S_ISLNK(mode):
                os.symlink(entry["target"], target)
            elif entry["ino"] in found:
                os.link(found[entry["ino"]], target, follow_symlinks=False)
                continue
            else:
                log(f"lost {target}: its inode is gone")
                continue
            os.lchown(target, entry["uid"], entry["gid"])

    def cut(self):
        """Drop what was never made durable; the backing folder keeps only durable state."""
        with self.mutex:
            self.cut_done = True
            for handle in self.handles.values():
                os.close(handle[0])
            self.handles.clear()
            found = self.live_paths()
            reverted_files = self.restore_contents(found)
            staging = self.backing + ".powercut-cut"
            shutil.rmtree(staging, ignore_errors=True)
            os.mkdir(staging)
            self.rebuild(self.root_ino, staging, found)
            for name in os.listdir(self.backing):
                full = os.path.join(self.backing, name)
                if os.path.isdir(full) and not os.path.islink(full):
                    shutil.rmtree(full)
                else:
                    os.unlink(full)
            for name in os.listdir(staging):
                os.rename(os.path.join(staging, name), os.path.join(self.backing, name))
            os.rmdir(staging)
            return {"reverted_files": reverted_files, "reverted_dirs": len(self.names)}


def mount_source(mountpoint):
    """major:minor of the FUSE mount at mountpoint, read without asking the mount itself."""
    with open("/proc/self/mountinfo") as table:
        for line in table:
            fields = line.split()
            if fields[4] == mountpoint:
                return fields[2]
    return None


def detach(mountpoint):
    """Unmount even while programs still hold files on it, and end the connection."""
    device = mount_source(mountpoint)
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.umount2(mountpoint.encode(), 2) != 0:  # MNT_DETACH
        subprocess.run(["fusermount", "-u", "-z", mountpoint], check=False)
    if device:
        abort = f"/sys/fs/fuse/connections/{device.split(':')[1]}/abort"
        try:
            with open(abort, "w") as control:
                control.write("1")
        except OSError:
            pass


def main():
    parser = argparse.ArgumentParser(description="A pass-through FUSE file system that can lose power.")
    parser.add_argument("backing")
    parser.add_argument("mountpoint")
    parser.add_argument("--status", help="JSON file written at exit")
    parser.add_argument("--ready", help="file written once the mount answers")
    args = parser.parse_args()
    mountpoint = os.path.realpath(args.mountpoint)
    keep = os.path.realpath(args.backing) + ".powercut-keep"
    shutil.rmtree(keep, ignore_errors=True)
    os.mkdir(keep, 0o700)

    fs = PowerCutFS(args.backing, keep)
    outcome = {"cut": False}

    def announce():
        print(f"{LOG} ready", flush=True)
        if args.ready:
            with open(args.ready, "w") as ready:
                ready.write(str(os.getpid()))

    def wait_for_cut():
        signal.sigwait({signal.SIGUSR1})
        outcome.update(fs.cut())
        outcome["cut"] = True
        log(f"cut: {outcome['reverted_files']} files and {outcome['reverted_dirs']} folders reverted")
        detach(mountpoint)

    fs.ready_callbacks.append(announce)
    # Blocked here, so that every thread libfuse starts leaves SIGUSR1 to the waiting thread.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})
    threading.Thread(target=wait_for_cut, daemon=True).start()
    allow_other = os.getuid() == 0
    try:
        fusepy.FUSE(fs, mountpoint, foreground=True, raw_fi=True, hard_remove=True, use_ino=True,
                    allow_other=allow_other, default_permissions=True, fsname="powercut")
    finally:
        shutil.rmtree(keep, ignore_errors=True)
        outcome.update(syncs=fs.syncs, dir_syncs=fs.dir_syncs)
        if args.status:
            with open(args.status, "w") as status:
                json.dump(outcome, status)
        log(f"stopped after {fs.syncs} syncs and {fs.dir_syncs} folder syncs")


if __name__ == "__main__":
    main()
