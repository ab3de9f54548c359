"""Upload of a long recording through the real program, beside one curl POST of the same file.

    cmake --build build --target nemba
    dbus-run-session -- tests/sound/pulse_fixture.sh run \
      python3 tests/desktop/bench/upload.bench.py build/bin/nemba http://127.0.0.1:PORT [--rounds 5] [--minutes 60]

PORT is the one in the build's NEMBA_BACKEND_URL. The program runs under
Xvfb with WebKitWebDriver, the local backend and the private sound server,
as the desktop tests run it; a script in its pages notes on the page's clock
when its own requests start and end (upload_page.js) and changes nothing.

The recording: an Ogg Opus file of MINUTES minutes (sox and opusenc, 32
kbit/s), left in the recordings folder as a recording of an earlier run, so
that the signed-in start queues one copy per round. Each round presses
"Upload now" on a queued copy (the feed's run: size, resumable upload in 6
MiB chunks, "create-note-from-upload") and times it until the note's row is
in the feed. Then, once a round, a short recording is made for real (the
built-in microphone hears a tone) and stopped, and Stop is timed to the
upload's start (the stop, the Ogg put in place, the size: none of it grows
with the length) and to its note in the feed.

Figures, medians over the rounds (read, hand-over and send are summed over an
upload's chunks; with reads and sends overlapped they add up to more than the
whole upload):
  curl POST          one POST of the same file to /storage/v1/object (curl, same backend)
  resumable, plain client   the same resumable upload in 6 MiB chunks from Python's http.client: the backend's own share
  read               each chunk's call until its answer begins (the file read, the hand-back to the main loop)
  hand-over          each chunk's answer until its bytes are in the page (the scheme's answer crossing to the page)
  send               each chunk's PATCH until its answer
  whole upload       the upload's POST until the last PATCH's answer
  Upload now → note  the press until the note's row is in the feed
  Stop → upload      (short recording) Stop until the upload's POST
  Stop → note        (short recording) Stop until the note's row is in the feed
  Stop → note, MINUTES min   Stop → upload of the short recording + the long one's upload → note
"""
import argparse
import base64
import contextlib
import http.client
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import Failure, check  # noqa: E402
from local_backend import backend_and_desktop  # noqa: E402
from main_road import TonePlayer, driven_program, elapsed_seconds, wait_until  # noqa: E402
from signed_in import sign_in_with_password  # noqa: E402
from webdriver_client import button  # noqa: E402

EMAIL = "upload.bench@example.test"
PASSWORD = "upload-bench-pass"
PUBLIC_KEY = "sb_publishable_nemba_local_development_key_000"
PAGE_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "upload_page.js")
SHORT_SECONDS = 3
CHUNK = 6 * 1024 * 1024


def long_recording(folder, minutes):
    """An Ogg Opus file of `minutes` of a voice-like signal (pink noise, 3 Hz tremolo) at 32 kbit/s."""
    path = os.path.join(folder, "long.ogg")
    synth = subprocess.Popen(["sox", "-n", "-r", "48000", "-c", "1", "-b", "16", "-t", "wav", "-", "synth",
                              str(minutes * 60), "pinknoise", "vol", "0.3", "tremolo", "3", "80"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    subprocess.run(["opusenc", "--quiet", "--bitrate", "32", "--comp", "0", "-", path], stdin=synth.stdout,
                   check=True, timeout=600)
    synth.stdout.close()
    check(synth.wait() == 0, "sox failed")
    return path


def leave_copies(source, folder, count):
    """Copies named as recordings of an earlier run (older than the listing's age limit)."""
    os.makedirs(folder, exist_ok=True)
    with open(source, "rb") as f:
        data = f.read()
    first = int(time.time()) - 3600
    for i in range(count):
        path = os.path.join(folder, f"nemba_recording_{first + i}.ogg")
        with open(path, "wb") as f:
            f.write(data)
        aged = time.time() - 120
        os.utime(path, (aged, aged))


def curl_post(backend, token, user_id, path):
    """Seconds curl takes to POST the file as one object."""
    url = f"{backend.url}/storage/v1/object/audio/{user_id}/{uuid.uuid4()}/curl.ogg"
    run = subprocess.run(["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code} %{time_total}", "-X", "POST",
                          "--data-binary", f"@{path}", "-H", f"Authorization: Bearer {token}",
                          "-H", f"apikey: {PUBLIC_KEY}", "-H", "Content-Type: audio/ogg", url],
                         capture_output=True, text=True, timeout=120)
    status, seconds = run.stdout.split()
    check(status == "200", f"curl POST answered {status}: {run.stderr}")
    return float(seconds)


def resumable_direct(backend, token, path):
    """Seconds a plain client (one keep-alive connection) takes to upload the file as the program does:
    the resumable upload created, then PATCHes of 6 MiB. What the backend itself needs for the protocol."""
    with open(path, "rb") as f:
        data = f.read()
    auth = {"Authorization": f"Bearer {token}", "apikey": PUBLIC_KEY, "Tus-Resumable": "1.0.0"}
    name = base64.b64encode(f"{user_of(token)}/{uuid.uuid4()}/direct.ogg".encode()).decode()
    connection = http.client.HTTPConnection("127.0.0.1", int(backend.url.rsplit(":", 1)[1]), timeout=60)
    started = time.perf_counter()
    connection.request("POST", "/storage/v1/upload/resumable", headers={
        **auth, "x-upsert": "true", "Upload-Length": str(len(data)),
        "Upload-Metadata": f"bucketName {base64.b64encode(b'audio').decode()},objectName {name}"})
    created = connection.getresponse()
    created.read()
    check(created.status == 201, f"resumable create answered {created.status}")
    location = created.getheader("Location")
    for offset in range(0, len(data), CHUNK):
        connection.request("PATCH", location, body=data[offset:offset + CHUNK], headers={
            **auth, "Upload-Offset": str(offset), "Content-Type": "application/offset+octet-stream"})
        answer = connection.getresponse()
        answer.read()
        check(answer.status == 204, f"PATCH at {offset} answered {answer.status}")
    seconds = time.perf_counter() - started
    connection.close()
    return seconds


def user_of(token):
    """The user id in an access token."""
    payload = token.split(".")[1]
    return json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))["sub"]


def bench_state(session):
    return session.run("return window.__uploadBench ? {events: window.__uploadBench.events, "
                       "notes: window.__uploadBench.notesShown} : null;")


def upload_figures(events, pressed_kind):
    """The figures of one run from its events (page clock, ms): the run starts at the last press of its kind."""
    press = [e for e in events if e["kind"] == pressed_kind][-1]
    run = [e for e in events if e["start"] >= press["start"]]
    reads = [e for e in run if e["kind"] == "read"]
    patches = [e for e in run if e["kind"] == "patch"]
    create = [e for e in run if e["kind"] == "create"]
    check(reads and patches and create, f"no upload in {run}")
    return {
        "press": press["start"],
        "create": create[0]["start"],
        "read": sum(e["answered"] - e["start"] for e in reads),
        "hand-over": sum(e["end"] - e["answered"] for e in reads),
        "send": sum(e["end"] - e["start"] for e in patches),
        "whole upload": patches[-1]["end"] - create[0]["start"],
        "chunks": len(reads),
        "bytes": sum(e["bytes"] for e in reads),
    }


def timeline(events, pressed_kind, shown_at):
    """The run's events as text, in ms from the press: kind start-end (a read's answer beginning in brackets)."""
    press = [e for e in events if e["kind"] == pressed_kind][-1]["start"]
    parts = []
    for e in sorted((e for e in events if e["start"] >= press), key=lambda e: e["start"]):
        begun = f" [{e['answered'] - press:.0f}]" if "answered" in e else ""
        end = f"-{e['end'] - press:.0f}" if "end" in e else ""
        parts.append(f"{e['kind']} {e['start'] - press:.0f}{begun}{end}")
    return ", ".join(parts + [f"note shown {shown_at - press:.0f}"])


def new_note_shown(session, known):
    """The id and page time of the one note row that was not among `known`, once it is in the feed."""
    def shown():
        notes = bench_state(session)["notes"]
        fresh = {k: v for k, v in notes.items() if k not in known and v is not None}
        return fresh if fresh else None
    fresh = wait_until("the note's row in the feed", shown, timeout=120, interval=0.1)
    check(len(fresh) == 1, f"new rows {fresh}")
    return next(iter(fresh.items()))


def upload_round(session, known):
    """Presses "Upload now" on the first queued copy and answers the round's figures."""
    session.run("window.history.pushState({}, '', '/'); window.dispatchEvent(new PopStateEvent('popstate'));")
    session.click("(//li[@data-pending-id]//button[normalize-space(.)='Upload now'])[1]")
    note, shown_at = new_note_shown(session, known)
    known.add(note)
    figures = upload_figures(bench_state(session)["events"], "Upload now")
    figures["timeline"] = timeline(bench_state(session)["events"], "Upload now", shown_at)
    figures["Upload now → note"] = shown_at - figures["press"]
    figures["upload → note"] = shown_at - figures["create"]
    return figures


def click_when_uncovered(session, xpath, timeout=20):
    """Clicks once nothing lies over the element (the last run's overlay fades out over the top bar)."""
    deadline = time.time() + timeout
    while True:
        try:
            session.click(xpath)
            return
        except Failure as failure:
            if "click intercepted" not in str(failure) or time.time() > deadline:
                raise
            time.sleep(0.3)


def stop_round(session, desktop, started, known):
    """Records a short tone for real, presses Stop and answers the round's figures."""
    tone = TonePlayer(desktop.env, desktop.root, SHORT_SECONDS + 30)
    started.callback(tone.stop)
    click_when_uncovered(session, button("Quick note"))
    session.find_shown(button("Stop"))
    wait_until("the recording's clock", lambda: elapsed_seconds(session) >= SHORT_SECONDS, timeout=SHORT_SECONDS + 15)
    session.click(button("Stop"))
    note, shown_at = new_note_shown(session, known)
    known.add(note)
    tone.stop()
    # The run ends by dropping its upload card, which lies over the top bar until then.
    wait_until("the upload card to go",
               lambda: session.run("return document.querySelectorAll('[data-upload-status]').length") == 0, timeout=30)
    figures = upload_figures(bench_state(session)["events"], "Stop")
    figures["Stop → upload"] = figures["create"] - figures["press"]
    figures["Stop → note"] = shown_at - figures["press"]
    return figures


def median(rounds, key):
    return statistics.median(r[key] for r in rounds)


def report(curl_seconds, direct_seconds, rounds, stops, minutes, size):
    curl_ms = statistics.median(curl_seconds) * 1000
    load = os.getloadavg()
    print(f"nproc {os.cpu_count()}, load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")
    print(f"{minutes}-minute recording: {size / 1e6:.1f} MB in {rounds[0]['chunks']} chunks; "
          f"{len(rounds)} rounds, medians (each round in brackets)")
    rows = [("curl POST", [s * 1000 for s in curl_seconds]),
            ("resumable, plain client", [s * 1000 for s in direct_seconds])]
    for key in ("read", "hand-over", "send", "whole upload", "Upload now → note"):
        rows.append((key, [r[key] for r in rounds]))
    for key in ("Stop → upload", "Stop → note"):
        rows.append((f"{key} ({SHORT_SECONDS} s recording)", [s[key] for s in stops]))
    for name, values in rows:
        shown = ", ".join(f"{v:.0f}" for v in values)
        print(f"  {name:<34} {statistics.median(values):7.0f} ms   ({shown})")
    whole = median(rounds, "whole upload")
    stop_to_note = median(stops, "Stop → upload") + median(rounds, "upload → note")
    print(f"  whole upload / curl POST           {whole / curl_ms:7.2f}x  (aim: at most 1.3x)")
    print(f"  Stop → note, {minutes} min                {stop_to_note:7.0f} ms   (aim: at most 2000 ms; "
          f"Stop → upload of the short recording + the long one's upload → note)")


def bench(binary, backend_url, rounds, minutes, show_timelines):
    with contextlib.ExitStack() as started:
        work = tempfile.mkdtemp(prefix="nemba-upload-bench-")
        started.callback(lambda: subprocess.run(["rm", "-rf", work]))
        recording = long_recording(work, minutes)
        size = os.path.getsize(recording)
        backend, desktop = backend_and_desktop(started, binary, backend_url)
        user = backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD, "session": True}]})["users"][0]
        token = user["session"]["access_token"]
        folder = os.path.join(desktop.env["XDG_DATA_HOME"], "com.quietbrookstudio.nemba", "recordings")
        leave_copies(recording, folder, rounds)
        with open(PAGE_SCRIPT) as f:
            desktop.page_script(f.read())
        driver, session = driven_program(started, desktop, binary)
        sign_in_with_password(session, EMAIL, PASSWORD)
        session.find_shown(button("Quick note"))
        wait_until("the recordings queued", lambda: session.run(
            "return document.querySelectorAll('li[data-pending-id]').length") == rounds, timeout=60)

        known = set(bench_state(session)["notes"])
        curl_seconds, direct_seconds, results, stops = [], [], [], []
        for _ in range(rounds):
            curl_seconds.append(curl_post(backend, token, user["id"], recording))
            direct_seconds.append(resumable_direct(backend, token, recording))
            results.append(upload_round(session, known))
            check(results[-1]["bytes"] == size, f"{results[-1]['bytes']} bytes read of {size}")
        for _ in range(rounds):
            stops.append(stop_round(session, desktop, started, known))
        report(curl_seconds, direct_seconds, results, stops, minutes, size)
        if show_timelines:
            for result in results:
                print("  timeline: " + result["timeline"])
        session.delete()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("backend_url")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--minutes", type=int, default=60)
    parser.add_argument("--timelines", action="store_true", help="print each round's requests, in ms from the press")
    args = parser.parse_args()
    try:
        bench(args.binary, args.backend_url, args.rounds, args.minutes, args.timelines)
    except Failure as failure:
        print(f"FAIL upload bench: {failure}")
        sys.exit(1)


if __name__ == "__main__":
    main()
