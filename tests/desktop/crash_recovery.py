"""A recording cut off by a crash is kept: the user records a tone for a few
seconds, the program is killed (SIGKILL, as a crash or a power cut would end
it), and at the next start the signed-in user finds the recording in the
pending-upload queue as an entry waiting to be uploaded, its WAV intact up to
at most the last update of its header. The feed's pending row uploads it on
"Upload now": the note appears on the local backend, and its audio object in
bucket "audio" decodes to the recorded tone, short of the recording by at most
the last header interval.

Runs inside tests/sound/pulse_fixture.sh run: its daemon's sink "mic_feed"
feeds the built-in microphone.
"""
import array
import contextlib
import json
import os
import re
import signal
import subprocess
import sys
import time

import harness
from harness import Failure, check
from local_backend import backend_and_desktop
from main_road import TONE_HZ, TonePlayer, driven_program, elapsed_seconds, measure_tone, wait_until
from signed_in import sign_in_with_password
from webdriver_client import button

EMAIL = "crash.user@example.test"
PASSWORD = "crash-pass"
RECORD_SECONDS = 5
# The WAV header's sizes are brought up to date every 2 s; a crash may cost what came after.
HEADER_INTERVAL_SECONDS = 2
# The orphan listing leaves alone a file changed in the last 30 s (it may still be being written).
LISTING_MIN_AGE_SECONDS = 30


def pending_queue(session):
    return json.loads(session.run("return localStorage.getItem('nemba_pending_recordings') || '[]'"))


def signed_in_again(session, email=EMAIL, password=PASSWORD):
    """After the restart: signed in from the stored session, or through the sign-in screen."""
    deadline = time.time() + 30
    while time.time() < deadline:
        state = session.run("if (document.querySelector('header.top-bar')) return 'in';"
                            "return document.body && document.body.innerText.includes('Welcome to Nemba')"
                            " ? 'out' : '';")
        if state == "in":
            return
        if state == "out":
            sign_in_with_password(session, email, password)
            session.find_shown("//header[contains(@class, 'top-bar')]")
            return
        time.sleep(0.2)
    raise Failure(f"neither signed in nor the sign-in screen: {session.page_text()!r}")


def upload_from_feed(session, entry_id):
    """Presses "Upload now" on the feed's pending row of the entry."""
    session.run("window.history.pushState({}, '', '/'); window.dispatchEvent(new PopStateEvent('popstate'));")
    row = f"//li[@data-pending-id={json.dumps(entry_id)}]"
    session.find_shown(f"{row}//*[normalize-space(text())='Recording — click to upload']", timeout=30)
    session.click(f"{row}//button[normalize-space(.)='Upload now']")


def decoded_audio(ogg_bytes, folder):
    """The stored object decoded by ffmpeg: (seconds, RMS as a fraction of full scale, frequency of a pure
    tone from the zero crossings of the middle half)."""
    path = os.path.join(folder, "stored.ogg")
    with open(path, "wb") as f:
        f.write(ogg_bytes)
    run = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path,
                          "-f", "s16le", "-ac", "1", "-ar", "48000", "-"], capture_output=True, timeout=60)
    check(run.returncode == 0, f"ffmpeg refused the stored object: {run.stderr.decode(errors='replace')}")
    samples = array.array("h", run.stdout)
    return (len(samples) / 48000, *measure_tone(samples, 48000))


def record_tone(session, desktop, started, seconds):
    """Presses "Quick note" while the tone plays, until the overlay's clock shows `seconds`; answers the
    seconds it shows and the tone, still playing."""
    tone = TonePlayer(desktop.env, desktop.root, 60)
    started.callback(tone.stop)
    session.click(button("Quick note"))
    session.find_shown(button("Stop"))
    wait_until(f"{seconds} s of recording", lambda: elapsed_seconds(session) >= seconds, timeout=seconds + 15)
    tone.check_playing()
    return elapsed_seconds(session), tone


def check_holds_tone(stored, folder, shortest, longest, what):
    """The stored Ogg object decodes to the played tone, lasting from `shortest` to `longest` seconds."""
    seconds, rms, hz = decoded_audio(stored, folder)
    check(rms > 0.1 and abs(hz - TONE_HZ) < 20, f"{what} does not hold the tone: RMS {rms:.3f}, {hz:.0f} Hz")
    check(shortest <= seconds <= longest, f"{what} lasts {seconds:.2f} s, not {shortest} to {longest} s")


def wait_queue_done(session):
    """Every pending row has left the feed and the queue is empty."""
    wait_until("the pending rows to leave the feed",
               lambda: session.run("return document.querySelectorAll('[data-pending-id]').length") == 0, timeout=30)
    check(pending_queue(session) == [], f"queue after the upload: {pending_queue(session)}")


def crash_recovery(binary, backend_url):
    with contextlib.ExitStack() as started:
        backend, desktop = backend_and_desktop(started, binary, backend_url)
        user = backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD}]})["users"][0]
        desktop.page_script("// no script of its own\n")
        driver, session = driven_program(started, desktop, binary)
        sign_in_with_password(session, EMAIL, PASSWORD)
        session.find_shown(button("Quick note"))
        recorded, tone = record_tone(session, desktop, started, RECORD_SECONDS)
        programs = driver.program_pids()
        check(len(programs) == 1, f"the driver's programs: {programs}")
        os.kill(programs[0], signal.SIGKILL)
        wait_until("the program to end", lambda: not driver.program_pids(), timeout=10)
        tone.stop()
        session.delete()

        folder = os.path.join(desktop.env["XDG_DATA_HOME"], "com.quietbrookstudio.nemba", "recordings")
        left = os.listdir(folder)
        check(len(left) == 1 and re.fullmatch(r"nemba_recording_\d+\.wav", left[0]), f"recordings folder: {left}")
        wav = os.path.join(folder, left[0])
        # The next start comes after the listing's age limit (without waiting for it here).
        aged = time.time() - LISTING_MIN_AGE_SECONDS - 30
        os.utime(wav, (aged, aged))

        session = driver.session(binary)
        signed_in_again(session)
        queue = wait_until("the recording in the pending-upload queue", lambda: pending_queue(session), timeout=30)
        check(len(queue) == 1, f"queue {queue}")
        entry = queue[0]
        check(entry["filePath"] == wav and entry["status"] == "pending" and "error" not in entry, f"entry {entry}")
        check(entry["sampleRate"] == 48000 and entry["fileSize"] == os.path.getsize(wav), f"entry {entry}")
        check(recorded - HEADER_INTERVAL_SECONDS <= entry["durationSec"] <= recorded + 2,
              f"entry holds {entry['durationSec']} s after {recorded} s on the clock")
        started_at = int(re.search(r"(\d+)", left[0]).group(1))
        check(entry.get("recordedAt") == time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(started_at)), entry)
        check(os.path.exists(wav), "the recording was removed")
        session.find_shown(button("Quick note"))

        upload_from_feed(session, entry["id"])
        notes = wait_until("the note row", lambda: backend.control("tables/notes"), timeout=90, interval=0.5)
        check(len(notes) == 1 and notes[0]["user_id"] == user["id"], f"notes {notes}")
        audio = backend.control("tables/audio_files")
        check(len(audio) == 1 and audio[0]["id"] == notes[0]["audio_file_id"], f"audio files {audio}, notes {notes}")
        stored = backend.stored_object("audio", audio[0]["storage_path"])
        check_holds_tone(stored, desktop.root, recorded - HEADER_INTERVAL_SECONDS, recorded + 2,
                         f"the note's audio after {recorded} s on the clock")
        wait_queue_done(session)
        session.delete()


if __name__ == "__main__":
    harness.main({"crash_recovery": lambda binary: crash_recovery(binary, sys.argv[3])})
