"""What the screens of a running recording cost the main window's web process, with and without compositing.

    cmake --build build --target nemba
    dbus-run-session -- tests/sound/pulse_fixture.sh run \
      python3 tests/desktop/bench/recording_cpu.bench.py build/bin/nemba http://127.0.0.1:PORT \
      [--seconds 60] [--width 1440] [--env NAME=VALUE ...]

PORT is the one in the build's NEMBA_BACKEND_URL. The program runs under Xvfb (software rendering) with
WebKitWebDriver, the local backend and the private sound server, as the desktop tests run it, once as it is
and once with WEBKIT_DISABLE_COMPOSITING_MODE=1. In each run, after sign-in, three phases of --seconds each:
  idle       the notes feed, nothing recording
  overlay    "Quick note" pressed: the recording sheet open over the window
  pill       the sheet closed (Escape) while the recording runs: the floating pill and the top bar's button
--width sets the window's width in logical pixels (its default size otherwise: 450 × 820 at scale 2). For each
phase the bench prints the CPU time (user + system, from /proc) of the main window's web process (the one that was
there before the recording started), of the indicator window's web process where it has its own, and of the
program's own process, in seconds per recorded minute and in per cent of one core. --env gives the program more
environment, as WEBKIT_SKIA_ENABLE_CPU_RENDERING=0 (which the shell then leaves as it is) for WebKit's own choice.
"""
import argparse
import contextlib
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402
from harness import Desktop, Failure, check, web_processes  # noqa: E402
from local_backend import LocalBackend  # noqa: E402
from main_road import driven_program, wait_until  # noqa: E402
from signed_in import sign_in_with_password  # noqa: E402
from webdriver_client import button  # noqa: E402

EMAIL = "recording.cpu.bench@example.test"
PASSWORD = "recording-cpu-bench-pass"
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system CPU time of the process, in seconds; None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / TICKS


def measure(pids, seconds):
    """The CPU seconds each process took over `seconds` of wall time."""
    before = {pid: cpu_seconds(pid) for pid in pids}
    start = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - start
    after = {pid: cpu_seconds(pid) for pid in pids}
    return {pid: (after[pid] - before[pid]) if before[pid] is not None and after[pid] is not None else None
            for pid in pids}, wall


def one_run(binary, compositing, seconds, width, env):
    with contextlib.ExitStack() as started:
        desktop = Desktop(binary)
        started.callback(desktop.close)
        harness.use_pulse_fixture(desktop)
        desktop.env.update(env)
        if not compositing:
            desktop.env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
        driver, session = driven_program(started, desktop, binary)
        if width:
            session.call("POST", "/window/rect", {"width": width, "height": 850})
        sign_in_with_password(session, EMAIL, PASSWORD)
        session.find_shown(button("Quick note"))
        programs = driver.program_pids()
        check(len(programs) == 1, f"driver children {programs}")
        program = programs[0]
        main_web = wait_until("the main window's web process", lambda: web_processes(program))
        check(len(main_web) == 1, f"web processes before recording: {main_web}")
        main_web = main_web[0]
        time.sleep(3)  # the feed's first loads settle

        rows = {}
        taken, wall = measure([main_web, program], seconds)
        rows["idle"] = (taken, wall, None)

        session.click(button("Quick note"))
        session.find_shown(button("Stop"))
        indicator = wait_until("the indicator's web process",
                               lambda: [p for p in web_processes(program) if p != main_web] or True, timeout=10)
        indicator = indicator[0] if isinstance(indicator, list) else None
        time.sleep(2)  # the sheet has slid in, the indicator has faded in
        pids = [main_web, program] + ([indicator] if indicator else [])
        taken, wall = measure(pids, seconds)
        rows["overlay"] = (taken, wall, indicator)

        session.run("document.activeElement && document.activeElement.blur();"
                    "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));")
        session.find_shown("//*[contains(@class, 'rec-pill')]")
        time.sleep(1)
        taken, wall = measure(pids, seconds)
        rows["pill"] = (taken, wall, indicator)

        session.click("//*[contains(@class, 'rec-pill')]//button[@aria-label='Stop']")
        session.find_shown(button("Quick note"))
        session.delete()
        return [(phase, taken[main_web], taken.get(indicator) if indicator else None, taken[program], wall)
                for phase, (taken, wall, indicator) in rows.items()]


def per_minute(value, wall):
    return "       -" if value is None else f"{value * 60 / wall:6.2f} s"


def per_core(value, wall):
    return "     -" if value is None else f"{value * 100 / wall:5.1f} %"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("backend_url")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--width", type=int, default=0)
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE")
    args = parser.parse_args()
    env = dict(setting.split("=", 1) for setting in args.env)
    with contextlib.ExitStack() as started:
        backend = LocalBackend(args.backend_url)
        started.callback(backend.stop)
        backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD}]})
        print(f"CPU per recorded minute ({args.seconds:.0f} s a phase, nproc {os.cpu_count()}), "
              "and in per cent of one core")
        print(f"{'compositing':<12} {'phase':<8} {'main web process':>20} {'indicator':>20} {'program':>20}")
        for compositing in (True, False):
            rows = one_run(args.binary, compositing, args.seconds, args.width, env)
            for phase, main_web, indicator, program, wall in rows:
                print(f"{'on' if compositing else 'off':<12} {phase:<8} "
                      f"{per_minute(main_web, wall)} {per_core(main_web, wall)}   "
                      f"{per_minute(indicator, wall)} {per_core(indicator, wall)}   "
                      f"{per_minute(program, wall)} {per_core(program, wall)}", flush=True)


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)
