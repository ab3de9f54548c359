"""From Play to the player's clock moving, in the real program, for recordings of several lengths.

    cmake --build build --target nemba-test
    dbus-run-session -- tests/sound/pulse_fixture.sh run \
      python3 tests/desktop/bench/playback_start.bench.py build/bin/nemba-test http://127.0.0.1:PORT \
      [--lengths 5,60,600,3600,10800] [--rounds 3] [--cache DIR] [--refuse-silent-start]

PORT is the one in the build's NEMBA_BACKEND_URL. The program runs under
Xvfb with WebKitWebDriver, the local backend and the private sound server,
as the desktop tests run it. Each recording is an Ogg Opus file of the given
length in seconds (a sox tone through opusenc at 32 kbit/s, kept in --cache
between runs), stored in bucket "audio" as the user's and shown as a note.

Each round opens the note's Capture tab afresh (a new player, a new signed
address) and presses Play, in the page's own clock, twice over:
  at once    as soon as the Play button is shown
  settled    after the page has been open for 5 s
and reads the time until the element's position first moves past where it
started, out loud ("moving"), and, after a seek to 70 % of the recording, until the
position moves from there ("seek"). Figures are medians and maxima over the
rounds, in ms. The clock is the element's timeupdate events, which come
about every 250 ms while it plays: no figure is below that.

--refuse-silent-start makes the page refuse the player's silent start of a
recording (a muted play() before any other), as a media stack that refuses
it would: the user's Play is then the element's first start, as it was
before the player started recordings silently.
"""
import argparse
import contextlib
import os
import statistics
import subprocess
import sys
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import Failure, check  # noqa: E402
from local_backend import backend_and_desktop  # noqa: E402
from main_road import driven_program, wait_until  # noqa: E402
from player_seek import open_capture, upload  # noqa: E402
from signed_in import sign_in_with_password  # noqa: E402
from webdriver_client import button  # noqa: E402

EMAIL = "playback.bench@example.test"
PASSWORD = "playback-bench-pass"
SETTLE_SECONDS = 5

# Presses Play in the page and notes, on the page's clock, when the position first moves past its start.
PRESS_PLAY = """
const audio = document.querySelector('audio');
const from = audio.currentTime;
const mark = window.__playMark = {pressed: performance.now(), moved: null, from};
const moved = () => {
  if (audio.currentTime > from + 0.01 && !audio.muted && mark.moved === null) {
    mark.moved = performance.now();
    audio.removeEventListener('timeupdate', moved);
  }
};
audio.addEventListener('timeupdate', moved);
document.querySelector("button[aria-label='Play']").click();
"""
SEEK = """
const audio = document.querySelector('audio');
const to = audio.duration * 0.7 || Number(document.querySelector('input.audio-seek').max) * 0.7;
const mark = window.__playMark = {pressed: performance.now(), moved: null, from: to};
const moved = () => {
  const moving = !audio.seeking && !audio.muted && audio.currentTime > to + 0.01 && audio.currentTime < to + 5;
  if (moving && mark.moved === null) {
    mark.moved = performance.now();
    audio.removeEventListener('timeupdate', moved);
  }
};
audio.addEventListener('timeupdate', moved);
const range = document.querySelector('input.audio-seek');
const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
set.call(range, String(to));
range.dispatchEvent(new Event('input', {bubbles: true}));
"""
MARK = "return window.__playMark;"
REFUSE_SILENT_START = """
const play = HTMLMediaElement.prototype.play;
HTMLMediaElement.prototype.play = function () {
  if (this.muted && this.played.length === 0) return Promise.reject(new DOMException("refused", "NotAllowedError"));
  return play.call(this);
};
"""


def recording(cache, seconds):
    """An Ogg Opus file of `seconds` seconds, made once per cache folder."""
    path = os.path.join(cache, f"tone-{seconds}s.ogg")
    if os.path.exists(path):
        return path
    synth = subprocess.Popen(["sox", "-n", "-r", "48000", "-c", "1", "-b", "16", "-t", "wav", "-", "synth",
                              str(seconds), "sine", "440", "vol", "0.3"], stdout=subprocess.PIPE)
    subprocess.run(["opusenc", "--quiet", "--bitrate", "32", "--comp", "0", "-", path + ".part"],
                   stdin=synth.stdout, check=True, timeout=1200)
    check(synth.wait() == 0, "sox failed")
    os.rename(path + ".part", path)
    return path


def seed_note(backend, user, token, path, seconds):
    storage_path = f"{user}/{uuid.uuid4()}/recording.ogg"
    with open(path, "rb") as f:
        upload(backend, token, storage_path, f.read())
    audio_id, note_id = str(uuid.uuid4()), str(uuid.uuid4())
    backend.control("seed", {"rows": {
        "audio_files": [{"id": audio_id, "user_id": user, "storage_path": storage_path, "duration_sec": seconds,
                         "mime_type": "audio/ogg", "source": "mic"}],
        "notes": [{"id": note_id, "user_id": user, "title": f"{seconds} s", "status": "ready",
                   "audio_file_id": audio_id, "audio_file_ids": [audio_id], "transcript": "",
                   "transcript_json": {"utterances": []}}],
    }})
    return note_id


def timed(session, script, what):
    session.run(script)
    mark = wait_until(what, lambda: (lambda m: m if m and m["moved"] is not None else None)(session.run(MARK)),
                      timeout=60, interval=0.05)
    return mark["moved"] - mark["pressed"]


def one_round(session, note_id, settle):
    open_capture(session, note_id)
    if settle:
        time.sleep(SETTLE_SECONDS)
    moving = timed(session, PRESS_PLAY, "the position to move after Play")
    seek = timed(session, SEEK, "the position to move after a seek")
    session.click("//button[@aria-label='Pause']")
    # Away from the note, so that the next round's player is a new one.
    session.run("window.history.pushState({}, '', '/');window.dispatchEvent(new PopStateEvent('popstate'));")
    session.find_shown(button("Quick note"))
    return moving, seek


def figures(values):
    return f"{statistics.median(values):7.0f} / {max(values):7.0f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("backend_url")
    parser.add_argument("--lengths", default="5,60,600,3600,10800")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--refuse-silent-start", action="store_true")
    parser.add_argument("--cache", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "nemba-playback-bench"))
    args = parser.parse_args()
    lengths = [int(x) for x in args.lengths.split(",")]
    os.makedirs(args.cache, exist_ok=True)
    files = {seconds: recording(args.cache, seconds) for seconds in lengths}

    with contextlib.ExitStack() as started:
        backend, desktop = backend_and_desktop(started, args.binary, args.backend_url)
        user = backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD, "session": True}]})["users"][0]
        token = user["session"]["access_token"]
        notes = {seconds: seed_note(backend, user["id"], token, files[seconds], seconds) for seconds in lengths}
        desktop.page_script(REFUSE_SILENT_START if args.refuse_silent_start else "// no script of its own\n")
        _, session = driven_program(started, desktop, args.binary)
        sign_in_with_password(session, EMAIL, PASSWORD)
        session.find_shown(button("Quick note"))

        print(f"Play → position moving, and seek to 70 % → moving, ms (median / max of {args.rounds} rounds)")
        print(f"{'length':>8}  {'at once: moving':>17}  {'seek':>17}  {'settled: moving':>17}  {'seek':>17}")
        for seconds in lengths:
            results = {False: ([], []), True: ([], [])}
            for _ in range(args.rounds):
                for settle in (False, True):
                    moving, seek = one_round(session, notes[seconds], settle)
                    results[settle][0].append(moving)
                    results[settle][1].append(seek)
            size = os.path.getsize(files[seconds]) / 1e6
            print(f"{seconds:>6} s  {figures(results[False][0]):>17}  {figures(results[False][1]):>17}  "
                  f"{figures(results[True][0]):>17}  {figures(results[True][1]):>17}   ({size:.1f} MB)", flush=True)
        session.delete()


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)
