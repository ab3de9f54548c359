#!/usr/bin/python3
"""Benchmark of `scripts/run`'s start (a program that prints figures, not a test).

From the spawn of `scripts/run` (its second start: set-up done, nothing to
build, the backend's database made) until the sign-in screen is painted,
against the program alone (build/bin/nemba) started while its backend, as
`scripts/run` starts it, already runs. Painted: the screen, read every 20 ms
from the X server, matches the sign-in screen of a start left to settle (at
most 1 % of sampled pixels differ). The two alternate run by run under one
Xvfb in the caller's D-Bus session, each with the same private home; figures
are medians.

    dbus-run-session -- /usr/bin/python3 tests/setup/run_start.bench.py --runs 9
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "desktop"))

from harness import Xvfb  # noqa: E402
from Xlib import X, display  # noqa: E402

WIDTH, HEIGHT = 1280, 800
STRIDE = 4 * 97  # bytes between sampled pixels


def build_port():
    with open(os.path.join(REPO, "build", "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("NEMBA_BACKEND_URL:"):
                return int(line.rstrip().rsplit(":", 1)[1].strip("/"))
    return 54321


class Screen:
    def __init__(self, name):
        self.root = display.Display(name).screen().root

    def sample(self):
        return self.root.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF).data[::STRIDE]


def differs(a, b):
    return sum(x != y for x, y in zip(a, b)) / len(a)


def wait_painted(screen, reference, started, timeout=60):
    while time.monotonic() - started < timeout:
        if differs(screen.sample(), reference) <= 0.01:
            return time.monotonic() - started
        time.sleep(0.02)
    raise RuntimeError("the sign-in screen was not painted in 60 s")


def stop_group(proc):
    """Ends a process this benchmark started in a session of its own, and whatever it started there."""
    try:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    except ProcessLookupError:
        pass


def wait_gone(screen, timeout=30):
    """The window is gone: the screen is back to its empty self."""
    empty = screen.empty
    deadline = time.monotonic() + timeout
    while differs(screen.sample(), empty) > 0.001 and time.monotonic() < deadline:
        time.sleep(0.05)


def start_backend(env, port):
    data = os.path.join(env["XDG_DATA_HOME"], "com.quietbrookstudio.nemba", "local-backend")
    backend = subprocess.Popen([os.path.join(REPO, "scripts", "local-backend"), "--port", str(port), "--data", data,
                                "--web-app", os.path.join(REPO, "build", "web-dist")], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    if not backend.stdout.readline().startswith("listening on "):
        raise RuntimeError("the local backend did not start")
    return backend


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=9)
    runs = parser.parse_args().runs
    port = build_port()
    home = tempfile.mkdtemp(prefix="nemba-run-bench-")
    xvfb = Xvfb(WIDTH, HEIGHT)
    env = {**os.environ, "HOME": home, "XDG_DATA_HOME": f"{home}/.local/share", "XDG_CONFIG_HOME": f"{home}/.config",
           "XDG_CACHE_HOME": f"{home}/.cache", "DISPLAY": xvfb.display, "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1"}
    screen = Screen(xvfb.display)
    screen.empty = screen.sample()
    try:
        # The first start makes the backend's database; the sign-in screen it settles on is the reference.
        first = subprocess.Popen([os.path.join(REPO, "scripts", "run")], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        time.sleep(15)
        reference = screen.sample()
        subprocess.run(["import", "-display", xvfb.display, "-window", "root", f"{home}/sign-in.png"], check=False)
        stop_group(first)
        wait_gone(screen)
        if differs(reference, screen.empty) < 0.05:
            raise RuntimeError("nothing was drawn in 15 s")
        run_times, alone_times = [], []
        for _ in range(runs):
            started = time.monotonic()
            run = subprocess.Popen([os.path.join(REPO, "scripts", "run")], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
            run_times.append(wait_painted(screen, reference, started))
            stop_group(run)
            wait_gone(screen)

            backend = start_backend(env, port)
            started = time.monotonic()
            alone = subprocess.Popen([os.path.join(REPO, "build", "bin", "nemba")], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            alone_times.append(wait_painted(screen, reference, started))
            stop_group(alone)
            stop_group(backend)
            wait_gone(screen)
        run_median, alone_median = statistics.median(run_times), statistics.median(alone_times)
        print(f"scripts/run → sign-in painted: {', '.join(f'{t * 1000:.0f}' for t in run_times)} ms; "
              f"median {run_median * 1000:.0f} ms")
        print(f"program alone, backend up → sign-in painted: {', '.join(f'{t * 1000:.0f}' for t in alone_times)} ms; "
              f"median {alone_median * 1000:.0f} ms")
        print(f"ratio of medians: {run_median / alone_median:.2f} (cores: {len(os.sched_getaffinity(0))}, "
              f"load average {os.getloadavg()[0]:.1f}); the settled screen: {home}/sign-in.png")
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
