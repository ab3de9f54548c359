"""Starting, cutting and stopping the power-cut file system from a Python test."""

import json
import os
import signal
import subprocess
import time

PROGRAM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "powercutfs.py")


class Mount:
    def __init__(self, backing, mountpoint):
        self.backing = backing
        self.mountpoint = mountpoint
        self.status_file = backing.rstrip("/") + ".powercut-status.json"
        ready = backing.rstrip("/") + ".powercut-ready"
        for stale in (self.status_file, ready):
            if os.path.exists(stale):
                os.unlink(stale)
        self.process = subprocess.Popen(["/usr/bin/python3", PROGRAM, backing, mountpoint,
                                         "--status", self.status_file, "--ready", ready],
                                        stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 15
        while not os.path.exists(ready):
            if self.process.poll() is not None:
                raise RuntimeError(f"the power-cut file system exited with {self.process.returncode}")
            if time.monotonic() > deadline:
                self.process.kill()
                raise RuntimeError("the power-cut file system did not come up in 15 s")
            time.sleep(0.05)
        os.unlink(ready)

    def _end(self, sig):
        os.kill(self.process.pid, sig)
        self.process.wait(timeout=60)
        with open(self.status_file) as status:
            outcome = json.load(status)
        os.unlink(self.status_file)
        return outcome

    def close(self):
        """Stop the file system if a test ended without cutting or stopping it."""
        if self.process.poll() is None:
            self.stop()

    def cut(self):
        """Pull the power: the backing folder keeps only what was made durable."""
        return self._end(signal.SIGUSR1)

    def stop(self):
        """Unmount cleanly, keeping everything."""
        return self._end(signal.SIGTERM)
