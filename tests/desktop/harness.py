"""Runs the real program under Xvfb inside the D-Bus session of dbus-run-session.

Every service is started here and stopped by its PID. The program's page can
run a test script (NEMBA_SHELL_TEST_SCRIPT); lines it logs with the marker
"NEMBA-TEST " reach the program's standard output.
"""
import contextlib
import json
import os
import random
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

MARK = "NEMBA-TEST "


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def web_processes(program):
    """The PIDs of the program's WebKit web processes (its children of that name, started by any of its
    threads)."""
    children = []
    for task in os.listdir(f"/proc/{program}/task"):
        with contextlib.suppress(OSError), open(f"/proc/{program}/task/{task}/children") as f:
            children += [int(pid) for pid in f.read().split()]
    found = []
    for pid in children:
        try:
            # The command line: a process name keeps only 15 characters.
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if os.path.basename(f.read().split(b"\0")[0]) == b"WebKitWebProcess":
                    found.append(pid)
        except OSError:
            pass
    return found


def stop_process(proc, timeout=10):
    """Ends a process this test started: politely first, then by force."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def _display_in_use(number, sockets_only=False):
    """True when an X server answers on the display's abstract or file socket."""
    for address in ("\0/tmp/.X11-unix/X%d" % number, "/tmp/.X11-unix/X%d" % number):
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            probe.connect(address)
            return True
        except OSError:
            pass
        finally:
            probe.close()
    return not sockets_only and os.path.exists("/tmp/.X%d-lock" % number)


class Xvfb:
    """A private X server on a display number no other server answers on."""

    def __init__(self, width=2880, height=1800):
        self.proc = None
        for _ in range(20):
            number = random.randint(200, 2000)
            if _display_in_use(number):
                continue
            self.proc = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.time() + 15
            while self.proc.poll() is None and time.time() < deadline:
                if _display_in_use(number, sockets_only=True):
                    self.display = ":%d" % number
                    return
                time.sleep(0.05)
            self.stop()
        raise Failure("Xvfb did not start")

    def stop(self):
        if self.proc is not None:
            stop_process(self.proc, 5)


def reports_in(lines):
    """The test reports among output lines: the {"step": …, …} objects the pages logged after MARK."""
    return [json.loads(line[line.find(MARK) + len(MARK):]) for line in lines if MARK in line]


class Program:
    """One run of build/bin/nemba with its output collected line by line."""

    def __init__(self, binary, env, args=()):
        self.lines = []
        self.proc = subprocess.Popen([binary, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True, bufsize=1)
        os.set_blocking(self.proc.stdout.fileno(), False)
        os.set_blocking(self.proc.stderr.fileno(), False)
        self._partial = {"out": "", "err": ""}
        self.stderr = []

    def _pump(self, timeout):
        streams = [s for s in (self.proc.stdout, self.proc.stderr) if not s.closed]
        if not streams:
            time.sleep(timeout)
            return
        ready, _, _ = select.select(streams, [], [], timeout)
        for stream in ready:
            key = "out" if stream is self.proc.stdout else "err"
            chunk = stream.read()
            if not chunk:
                continue
            text = self._partial[key] + chunk
            *complete, self._partial[key] = text.split("\n")
            (self.lines if key == "out" else self.stderr).extend(complete)

    def wait_line(self, pattern, timeout=30, start=0):
        """The first output line from index start on that matches the pattern."""
        deadline = time.time() + timeout
        regex = re.compile(pattern)
        while True:
            for line in self.lines[start:]:
                if regex.search(line):
                    return line
            if time.time() > deadline:
                raise Failure(f"no output line matched {pattern!r}; stdout: {self.lines[-20:]}; "
                              f"stderr: {self.stderr[-20:]}")
            if self.proc.poll() is not None:
                self._pump(0.1)
                if not any(regex.search(line) for line in self.lines[start:]):
                    raise Failure(f"program ended ({self.proc.returncode}) before {pattern!r}; "
                                  f"stdout: {self.lines[-20:]}; stderr: {self.stderr[-20:]}")
            self._pump(0.2)

    def reports(self):
        """The parsed test reports: {"step": …, …} objects the page logged."""
        self._pump(0)
        return reports_in(self.lines + self.stderr)

    def wait_report(self, step, timeout=30):
        deadline = time.time() + timeout
        while True:
            for report in self.reports():
                if report.get("step") == step:
                    return report
            if time.time() > deadline or self.proc.poll() is not None:
                raise Failure(f"no report {step!r}; reports: {self.reports()}; stderr: {self.stderr[-20:]}")
            self._pump(0.2)

    def wait_exit(self, timeout=20):
        deadline = time.time() + timeout
        while self.proc.poll() is None:
            if time.time() > deadline:
                raise Failure("the program did not end")
            self._pump(0.2)
        self._pump(0)
        return self.proc.returncode

    def stop(self):
        stop_process(self.proc)


class Desktop:
    """A screen, a private home and the environment the program runs in."""

    def __init__(self, binary, scale=2, width=2880, height=1800):
        check("DBUS_SESSION_BUS_ADDRESS" in os.environ, "run inside dbus-run-session")
        self.binary = binary
        self.root = tempfile.mkdtemp(prefix="nemba-desktop-")
        self.home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "run")
        os.makedirs(self.home)
        os.makedirs(runtime, mode=0o700)
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.bin)
        self.opened = os.path.join(self.root, "opened.txt")
        # The system's handler of addresses stands in as a recorder.
        with open(os.path.join(self.bin, "xdg-open"), "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{self.opened}'\n")
        os.chmod(os.path.join(self.bin, "xdg-open"), 0o755)
        self.xvfb = Xvfb(width, height)
        self.env = {
            "PATH": self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "DISPLAY": self.xvfb.display,
            "GDK_BACKEND": "x11",
            "GDK_SCALE": str(scale),
            "NO_AT_BRIDGE": "1",
            "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"],
            "LANG": "C.UTF-8",
        }
        self.programs = []
        Desktop.current = self

    current = None

    def page_script(self, source):
        path = os.path.join(self.root, "page-test.js")
        with open(path, "w") as f:
            f.write(source)
        self.env["NEMBA_SHELL_TEST_SCRIPT"] = path

    def launch(self, *args):
        program = Program(self.binary, self.env, args)
        self.programs.append(program)
        return program

    def x11(self, *command):
        return subprocess.run(list(command), env=self.env, capture_output=True, text=True, timeout=20)

    def window_ids(self, name="^nemba$"):
        found = self.x11("xdotool", "search", "--name", name)
        return [int(line) for line in found.stdout.split()]

    def geometry(self, window_id):
        """The window's place and map state; None once it is gone."""
        info = self.x11("xwininfo", "-id", str(window_id)).stdout
        if "Map State" not in info:
            return None

        def field(label):
            return re.search(label + r":\s+(-?\w+)", info).group(1)
        return {"x": int(field("Absolute upper-left X")), "y": int(field("Absolute upper-left Y")),
                "width": int(field("Width")), "height": int(field("Height")), "state": field("Map State")}

    def main_window(self, timeout=20):
        """The X window of the page window titled "nemba" (the one with a real size)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for wid in self.window_ids():
                g = self.geometry(wid)
                if g is not None and g["width"] > 100 and g["state"] == "IsViewable":
                    return wid
            time.sleep(0.2)
        raise Failure(f"no viewable window named nemba: {[(w, self.geometry(w)) for w in self.window_ids()]}")

    def wait_state(self, wid, state, timeout=10, required=True):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if (self.geometry(wid) or {}).get("state") == state:
                return True
            time.sleep(0.1)
        if not required:
            return False
        raise Failure(f"window {wid} did not become {state}; it is {self.geometry(wid)}")

    def opened_urls(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return f.read().split()

    def close(self):
        for program in self.programs:
            program.stop()
        self.xvfb.stop()
        shutil.rmtree(self.root, ignore_errors=True)


PULSE_SETTINGS = ("PULSE_SERVER", "PULSE_CLIENTCONFIG")


def use_pulse_fixture(desktop):
    """Points the program at the private sound server of tests/sound/pulse_fixture.sh run."""
    check(all(name in os.environ for name in PULSE_SETTINGS), "run inside tests/sound/pulse_fixture.sh run")
    desktop.env.update({name: os.environ[name] for name in PULSE_SETTINGS})


class NamedProcess:
    """A process that runs under a name of the test's choosing, stopped by its PID.

    It runs sleep through a link of that name: the kernel names a process after
    the file it ran (its first 15 bytes; the program's detector reads the rest
    from the command line). exec -a would change only the command line.
    """

    def __init__(self, folder, name, seconds=600):
        self.path = os.path.join(folder, name)
        os.symlink(shutil.which("sleep"), self.path)
        self.proc = subprocess.Popen([self.path, str(seconds)])

    def stop(self):
        stop_process(self.proc, 5)
        if os.path.lexists(self.path):
            os.unlink(self.path)


class MicrophoneInUse:
    """parec recording from the sound server's default source, which makes that
    source RUNNING (the meeting detector's "microphone in use"); stopped with SIGINT."""

    def __init__(self, env):
        self.proc = subprocess.Popen(["parec", "--device=@DEFAULT_SOURCE@"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(2)
            try:
                self.proc.wait(2)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def send_delete_window(display, wid):
    """A window manager's close request: WM_PROTOCOLS / WM_DELETE_WINDOW."""
    from Xlib import X, display as xdisplay, protocol
    d = xdisplay.Display(display)
    window = d.create_resource_object("window", wid)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    # A round trip before hanging up: a busy X server drops the requests it
    # has not read yet from a client that has gone.
    d.sync()
    d.close()


def main(scenarios):
    """Runs the scenario named by the first argument with the program given by the second."""
    name, binary = sys.argv[1], sys.argv[2]
    check(os.access(binary, os.X_OK), f"no program at {binary}")
    try:
        scenarios[name](binary)
    except Failure as failure:
        print(f"FAIL {name}: {failure}")
        for program in (Desktop.current.programs if Desktop.current else []):
            program._pump(0)
            print(f"  program {program.proc.args} status {program.proc.poll()}")
            print("  stdout: " + "\n  ".join(program.lines[-15:]))
            print("  stderr: " + "\n  ".join(program.stderr[-15:]))
        sys.exit(1)
    print(f"PASS {name}")
