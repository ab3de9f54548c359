"""Benchmark of the main window's start and first load (a program that prints figures, not a test).

(a) First-load JavaScript: the scripts the page fetched before the frame
that shows the sign-in screen, and the feed's first page (20 notes of a
signed-in user, against the local backend), in Brotli bytes (as the program
embeds them: quality 11) and in sequential rounds of fetching. The fetched
files come from the bare window's log of what it served (the same engine and
page as the program's); the rounds from the build's chunk graph (`vite build
--manifest` of the same sources, checked to give the same files): the entry
and its static imports are round 1, and a dynamic import begun by a module of
round n is fetched, with its static imports, in round n + 1.

(b) Start → sign-in screen drawn, cold and warm, for the program and for a
bare WebKitGTK window of our own (nemba_bare_webview) showing the same built
page at the same address, with no application object, tray, commands or
bridge (the web view's settings that bear on timing are the program's: no
timer throttling, the document-viewer cache model). Both are timed from their spawn to the page's signal: the sign-in
screen in the document and two animation frames later (the frame that showed
it has been painted), read in the page's own clock (its time origin plus
performance.now()), so that neither the console nor the pipe adds to it.
Cold: the page cache dropped (echo 3 > /proc/sys/vm/drop_caches) and a fresh
data folder (first start); when the cache cannot be dropped, only the fresh
data folder. Warm: started again at once with the same data folder. The two
programs alternate run by run; figures are medians.

    cmake --build build --target nemba-test nemba_bare_webview
    dbus-run-session -- /usr/bin/python3 tests/desktop/bench/start_bench.py --runs 15

Builds to compare (an older program, its web build and its sources) are
named with --variant and measured in the same runs, alternating.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.dirname(HERE))

import tray_host  # noqa: E402
from harness import Desktop, Failure, Program, check  # noqa: E402
from local_backend import LocalBackend  # noqa: E402

SIGN_IN = ".login-screen"
FEED_ROW = "[data-note-id]"
FEED_NOTES = 20

# Looked for at every animation frame. "shown": the frame that shows the
# element begins; "drawn": the next frame begins, so that one has been painted.
DRAWN_SIGNAL = """(() => {
  const report = (shown) => console.log("NEMBA-TEST " + JSON.stringify({
    step: "drawn", origin: performance.timeOrigin, shown, drawn: performance.now(), path: location.pathname }));
  const look = () => {
    if (!document.querySelector(%s)) return requestAnimationFrame(look);
    const shown = performance.now();
    requestAnimationFrame(() => report(shown));
  };
  look();
})();
"""


def build_setting(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return ""


# --- (a) the chunk graph ---------------------------------------------------

def manifest_of(web_source, build, web_dist, out):
    """Builds the web UI with a manifest as the program's build does, and checks it gives the embedded files."""
    env = dict(os.environ,
               VITE_NEMBA_BACKEND_URL=build_setting(build, "NEMBA_BACKEND_URL"),
               VITE_NEMBA_BACKEND_KEY=build_setting(build, "NEMBA_BACKEND_PUBLIC_KEY"),
               VITE_NEMBA_WEB_APP_URL=build_setting(build, "NEMBA_WEB_APP_URL"))
    subprocess.run(["npx", "vite", "build", "--manifest", "--outDir", out, "--logLevel", "warn"],
                   cwd=web_source, env=env, check=True, stdout=subprocess.DEVNULL)
    built = sorted(os.listdir(os.path.join(out, "assets")))
    embedded = sorted(os.listdir(os.path.join(web_dist, "assets")))
    check(built == embedded, f"the manifest build of {web_source} differs from {web_dist}: rebuild the program")
    with open(os.path.join(out, ".vite", "manifest.json")) as f:
        return json.load(f)


def brotli_size(path):
    return len(subprocess.run(["brotli", "-c", "-q", "11", path], capture_output=True, check=True).stdout)


def rounds_of(manifest, fetched):
    """Round of each fetched file: 1 for the entry and its static imports;
    a dynamic import begun in round n is n + 1."""
    by_file = {entry["file"]: key for key, entry in manifest.items()}
    keys = {by_file[f] for f in fetched if f in by_file}
    rounds = {}

    def closure(key, seen):
        if key in seen:
            return seen
        seen.add(key)
        for imported in manifest[key].get("imports", []):
            closure(imported, seen)
        return seen

    frontier = [(1, k) for k, e in manifest.items() if e.get("isEntry")]
    while frontier:
        n, key = frontier.pop(0)
        for member in closure(key, set()):
            if rounds.get(member, n + 1) <= n:
                continue
            rounds[member] = n
            for dynamic in manifest[member].get("dynamicImports", []):
                if dynamic in keys:
                    frontier.append((n + 1, dynamic))
        frontier.sort()
    unknown = sorted(f for f in fetched if f not in by_file or by_file[f] not in rounds)
    return {manifest[k]["file"]: r for k, r in rounds.items() if k in keys}, unknown


def first_load(manifest, dist, served_before):
    scripts = sorted({path.lstrip("/") for path in served_before if path.endswith(".js")})
    rounds, unknown = rounds_of(manifest, scripts)
    sizes = {f: brotli_size(os.path.join(dist, f)) for f in scripts}
    per_round = {}
    for f, r in rounds.items():
        per_round.setdefault(r, []).append(f)
    return {"bytes": sum(sizes.values()), "files": len(scripts), "rounds": max(rounds.values(), default=0),
            "per_round": {r: sum(sizes[f] for f in fs) for r, fs in sorted(per_round.items())},
            "largest": sorted(((sizes[f], f) for f in scripts), reverse=True)[:6], "unknown": unknown}


# --- (b) starts ------------------------------------------------------------

def drop_page_cache():
    try:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


class Starter:
    """Starts the program or the bare window in a data folder of its own and waits for the page's signal."""

    def __init__(self, desktop, args, signal_file, variant):
        self.desktop, self.args, self.signal_file, self.variant = desktop, args, signal_file, variant

    def fresh_folder(self):
        return tempfile.mkdtemp(prefix="start-", dir=self.desktop.root)

    def env_in(self, folder):
        env = dict(self.desktop.env)
        home = os.path.join(folder, "home")
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
        os.makedirs(home, exist_ok=True)
        return env

    def start(self, which, folder, extra=(), env_extra=None):
        """One start: seconds from spawn to the signal and to the page's time origin, the Unix time (ms) the
        element was shown, and the program's lines."""
        env = self.env_in(folder)
        env.update(env_extra or {})
        if which == "program":
            env["NEMBA_SHELL_TEST_SCRIPT"] = self.signal_file
            binary, argv = self.variant.program, ()
        else:
            binary = self.args.bare
            argv = (self.variant.web_dist, os.path.join(folder, "bare"), "--page-script", self.signal_file, *extra)
        spawned = time.time()
        program = Program(binary, env, argv)
        try:
            report = program.wait_report("drawn", timeout=60)
        finally:
            program.stop()
            program._pump(0)
        drawn = (report["origin"] + report["drawn"]) / 1000.0 - spawned
        origin = report["origin"] / 1000.0 - spawned
        return drawn, origin, report["origin"] + report["shown"], program.lines


def served_before(lines, shown_ms):
    """What the bare window served before the frame that showed the screen (both in Unix milliseconds)."""
    served = []
    for line in lines:
        match = re.match(r"served ([\d.]+) (\S+)", line)
        if match and float(match.group(1)) <= shown_ms:
            served.append(match.group(2))
    return served


def feed_load(args, desktop, signal_dir, variant):
    """The bare window showing a signed-in user's feed (20 notes): what it fetched before the first page was drawn."""
    backend = LocalBackend(args.backend_url)
    try:
        user = backend.control("seed", {"users": [{"email": "bench@example.test", "password": "secret-pass",
                                                   "session": True}]})["users"][0]
        backend.control("seed", {"rows": {"notes": [
            {"user_id": user["id"], "title": f"Meeting {i}", "status": "ready",
             "recorded_at": f"2025-01-{1 + i % 28:02d}T10:00:00Z"} for i in range(FEED_NOTES)]}})
        host = args.backend_url.split("//", 1)[1].split(":")[0]
        key = f"sb-{host.split('.')[0]}-auth-token"
        start_script = os.path.join(signal_dir, "session.js")
        with open(start_script, "w") as f:
            f.write(f"if (!localStorage.getItem({json.dumps(key)})) "
                    f"localStorage.setItem({json.dumps(key)}, {json.dumps(json.dumps(user['session']))});\n")
        feed_signal = os.path.join(signal_dir, "feed.js")
        with open(feed_signal, "w") as f:
            f.write(DRAWN_SIGNAL % json.dumps(FEED_ROW))
        starter = Starter(desktop, args, feed_signal, variant)
        _, _, shown, lines = starter.start("bare", starter.fresh_folder(), ("--start-script", start_script))
        return served_before(lines, shown)
    finally:
        backend.stop()


def median_ms(values):
    return statistics.median(values) * 1000.0


def spread_ms(values):
    """The middle half of the values, in milliseconds."""
    if len(values) < 4:
        return ""
    q = statistics.quantiles(values, n=4)
    return f" [{q[0] * 1000:.0f}–{q[2] * 1000:.0f}]"


class Variant:
    """One build to measure: the program, the web build it embeds and that build's sources."""

    def __init__(self, name, program, web_dist, web_source):
        self.name, self.program, self.web_dist, self.web_source = name, program, web_dist, web_source
        self.times = {(w, k): [] for w in ("program", "bare") for k in ("cold", "warm")}
        self.origins = {key: [] for key in self.times}
        self.sign_in_served = None
        self.feed_served = None


def parse_variant(text, build):
    """NAME=PROGRAM,WEB_DIST,WEB_SOURCE"""
    name, _, paths = text.partition("=")
    program, web_dist, web_source = (paths.split(",") + ["", "", ""])[:3]
    # The test build: the program's own start-up, plus the page script that signals the drawn screen.
    return Variant(name, program or os.path.join(build, "bin", "nemba-test"),
                   web_dist or os.path.join(build, "web-dist"),
                   web_source or os.path.join(REPO, "web"))


def report(variant, manifest, runs, can_drop):
    print(f"{variant.name}: {variant.program}")
    print("  (a) first-load JavaScript (Brotli, quality 11)")
    for name, served in (("sign-in screen", variant.sign_in_served), ("feed, first page", variant.feed_served)):
        load = first_load(manifest, variant.web_dist, served)
        rounds = ", ".join(f"round {r}: {b / 1024:.1f} KB" for r, b in load["per_round"].items())
        print(f"    {name}: {load['bytes'] / 1024:.1f} KB in {load['files']} files, {load['rounds']} rounds ({rounds})")
        print("      largest: " + ", ".join(f"{os.path.basename(f)} {b / 1024:.1f} KB" for b, f in load["largest"]))
        if load["unknown"]:
            print("      not in the chunk graph: " + ", ".join(load["unknown"]))
    print(f"  (b) start → sign-in screen drawn, median ms [middle half] (and to the page's time origin), {runs} runs")
    for kind in ("cold", "warm"):
        program, bare = variant.times[("program", kind)], variant.times[("bare", kind)]
        # Each run's program and bare window start side by side, so a run's own ratio leaves out the load's drift.
        per_run = [p / b for p, b in zip(program, bare)]
        print(f"    {kind}: program {median_ms(program):.0f}{spread_ms(program)} "
              f"({median_ms(variant.origins[('program', kind)]):.0f}), "
              f"bare window {median_ms(bare):.0f}{spread_ms(bare)} ({median_ms(variant.origins[('bare', kind)]):.0f}); "
              f"ratio of the medians {median_ms(program) / median_ms(bare):.3f}, "
              f"median of the runs' ratios {statistics.median(per_run):.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--bare", help="the bare window (default: BUILD/bin/nemba_bare_webview)")
    parser.add_argument("--variant", action="append", default=[],
                        help="NAME=PROGRAM,WEB_DIST,WEB_SOURCE: a build to measure (repeatable; each defaults to "
                             "BUILD's program, BUILD/web-dist and this checkout's web/); "
                             "the variants alternate run by run")
    parser.add_argument("--backend-url", help="the backend the builds talk to (default: from BUILD)")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--no-tray-host", action="store_true", help="run without a StatusNotifier host")
    args = parser.parse_args()
    args.bare = args.bare or os.path.join(args.build, "bin", "nemba_bare_webview")
    args.backend_url = args.backend_url or build_setting(args.build, "NEMBA_BACKEND_URL")
    variants = [parse_variant(v, args.build) for v in args.variant] or [parse_variant("build=", args.build)]

    host = None if args.no_tray_host else tray_host.start()
    desktop = Desktop(variants[0].program)
    try:
        work = desktop.root
        manifests = [manifest_of(v.web_source, args.build, v.web_dist, os.path.join(work, f"manifest-{i}"))
                     for i, v in enumerate(variants)]
        sign_in_signal = os.path.join(work, "sign-in.js")
        with open(sign_in_signal, "w") as f:
            f.write(DRAWN_SIGNAL % json.dumps(SIGN_IN))
        can_drop = drop_page_cache()

        for run in range(args.runs):
            order = [(v, w) for v in variants for w in ("program", "bare")]
            for variant, which in (order if run % 2 == 0 else order[::-1]):
                starter = Starter(desktop, args, sign_in_signal, variant)
                folder = starter.fresh_folder()
                for kind in ("cold", "warm"):
                    if kind == "cold" and can_drop:
                        drop_page_cache()
                    drawn, origin, shown, lines = starter.start(which, folder)
                    variant.times[(which, kind)].append(drawn)
                    variant.origins[(which, kind)].append(origin)
                    if which == "bare" and kind == "warm" and variant.sign_in_served is None:
                        variant.sign_in_served = served_before(lines, shown)
                shutil.rmtree(folder, ignore_errors=True)
            print(f"run {run + 1}/{args.runs}: " + "; ".join(
                f"{v.name} " + ", ".join(f"{w} {k} {v.times[(w, k)][-1] * 1000:.0f}" for (w, k) in v.times)
                for v in variants), flush=True)
        for variant in variants:
            variant.feed_served = feed_load(args, desktop, work, variant)

        print()
        print(f"machine: nproc {os.cpu_count()}, load average {' '.join(open('/proc/loadavg').read().split()[:3])}; "
              f"cold = {'page cache dropped and ' if can_drop else ''}a fresh data folder; "
              "warm = started again at once")
        for variant, manifest in zip(variants, manifests):
            report(variant, manifest, args.runs, can_drop)
    except Failure as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)
    finally:
        desktop.close()
        if host:
            host.stop()


if __name__ == "__main__":
    main()
