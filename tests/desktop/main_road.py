"""The main road: a signed-in user presses "Quick note", the built-in microphone
hears a played tone for a few seconds, the user stops, and the recording
becomes an Ogg Opus object in bucket "audio" and a note on the local backend.
The recording indicator window is shown while recording and closed after the
stop. Then the user opens the note and plays the recording: WebKit streams it
from a signed address of the backend's storage, with byte ranges, through
GStreamer into the sound server.

Runs inside tests/sound/pulse_fixture.sh run: its daemon's sink "mic_feed"
feeds the built-in microphone.
"""
import array
import contextlib
import datetime
import os
import re
import subprocess
import sys
import time
import wave

import harness
from harness import Failure, check, stop_process
from local_backend import REPO, backend_and_desktop
from signed_in import sign_in_with_password
from webdriver_client import WebDriver, button

EMAIL = "road.user@example.test"
PASSWORD = "road-pass"
TONE_HZ = 440
RECORD_SECONDS = 3
INDICATOR = "recording-indicator"
PULSE_FIXTURE = os.path.join(REPO, "tests", "sound", "pulse_fixture.sh")
UUID = "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"


def wait_until(what, probe, timeout=20, interval=0.2):
    """The first true value of probe(); fails naming what was awaited and the last value."""
    deadline = time.time() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.time() > deadline:
            raise Failure(f"timed out waiting for {what}; last: {value!r}")
        time.sleep(interval)


class TonePlayer:
    """A sine played into the sink that the built-in microphone hears, stopped by its PID."""

    def __init__(self, env, folder, seconds):
        path = os.path.join(folder, "tone.wav")
        subprocess.run([PULSE_FIXTURE, "tone", path, str(TONE_HZ), str(seconds)], check=True, timeout=30)
        self.proc = subprocess.Popen(["paplay", "--device=mic_feed", path], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def check_playing(self):
        if self.proc.poll() is not None:
            raise Failure(f"the tone stopped playing early: {self.proc.stderr.read()}")

    def stop(self):
        stop_process(self.proc, 5)
        self.proc.stderr.close()


def window_labels(session):
    """The labels of the program's windows, as the page sees them."""
    return session.run_async("const done = arguments[arguments.length - 1];"
                             "window.__NEMBA_IPC__.invoke('plugin:window|get_all_windows')"
                             ".then(done, (e) => done('failed: ' + e));")


def elapsed_seconds(session):
    """The recording time the overlay shows (its "mm:ss" or "h:mm:ss")."""
    shown = session.run("const e = document.querySelector('[data-testid=overlay-elapsed]');"
                        "return e ? e.textContent.trim() : '';")
    check(re.fullmatch(r"(\d+:)?\d\d:\d\d", shown), f"the overlay shows the time {shown!r}")
    seconds = 0
    for part in shown.split(":"):
        seconds = seconds * 60 + int(part)
    return seconds


def indicator_on_screen(desktop):
    """True while an X window of the indicator ("Nemba recording") is mapped."""
    return any((desktop.geometry(wid) or {}).get("state") == "IsViewable"
               for wid in desktop.window_ids("^Nemba recording$"))


def tone_strength(ogg_path, folder):
    """Decodes the Ogg Opus file and measures it: (RMS of the samples as a fraction of full scale,
    zero crossings per second divided by two, i.e. the frequency of a pure tone)."""
    decoded = os.path.join(folder, "decoded.wav")
    run = subprocess.run(["opusdec", "--quiet", "--rate", "48000", ogg_path, decoded],
                         capture_output=True, text=True, timeout=30)
    check(run.returncode == 0, f"opusdec refused the stored object: {run.stderr}")
    with wave.open(decoded) as w:
        check(w.getsampwidth() == 2, f"decoded sample width {w.getsampwidth()}")
        samples = array.array("h", w.readframes(w.getnframes()))[::w.getnchannels()]
        rate = w.getframerate()
    return measure_tone(samples, rate)


def measure_tone(samples, rate):
    """(RMS of the middle half as a fraction of full scale, zero crossings per second divided by
    two, i.e. the frequency of a pure tone). The start and the end may hold the stream's ramp."""
    middle = samples[len(samples) // 4: 3 * len(samples) // 4]
    check(len(middle) > rate, f"only {len(samples)} samples decoded")
    rms = (sum(s * s for s in middle) / len(middle)) ** 0.5 / 32768
    crossings = sum(1 for a, b in zip(middle, middle[1:]) if (a < 0) != (b < 0))
    return rms, crossings / 2 / (len(middle) / rate)


def play_the_note(session, backend, note_id, storage_path):
    """Opens the note's page (the recording controller never navigates), starts the player on the
    "Capture" tab and waits for the audio element to play past one second, out loud: the web
    process has an unmuted playback stream on the sound server."""
    session.run("window.history.pushState({}, '', arguments[0]);"
                "window.dispatchEvent(new PopStateEvent('popstate'));", f"/notes/{note_id}")
    session.find_shown("//*[contains(@class, 'note-title')]")
    session.click("//button[@role='tab'][starts-with(normalize-space(.), 'Capture')]")
    session.click("//button[@aria-label='Play']")

    def state():
        return session.run("const a = document.querySelector('audio');"
                           "return a ? {time: a.currentTime, muted: a.muted, paused: a.paused, ended: a.ended,"
                           "error: a.error && a.error.code, src: a.src} : {};")

    def past_one_second():
        now = state()
        return now if now.get("time", 0) > 1 else None

    playing = wait_until("the recording to play past one second", past_one_second, timeout=30)
    check(not playing["muted"] and playing["error"] is None, f"the audio element {playing}")
    streams = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True, timeout=10).stdout
    check(re.search(r"Mute: no(.|\n)*application\.process\.binary = \"WebKitWebProcess\"", streams),
          f"no unmuted playback stream of the web process on the sound server: {streams}")
    check(playing["src"].startswith(f"{backend.url}/storage/v1/object/sign/audio/{storage_path}?token="),
          f"audio address {playing['src']}")


def print_output_on_failure(driver):
    """An exit callback that shows the program's last output lines when the scenario fails."""
    def on_exit(kind, error, trace):
        if kind is not None:
            print("  program output:\n    " + "\n    ".join(driver.output_tail()))
        return False
    return on_exit


def driven_program(started, desktop, binary):
    """WebKitWebDriver and a session of the program it starts: (driver, session). The driver stops when the exit
    stack `started` closes, and a failure shows the program's last output lines."""
    driver = WebDriver(desktop)
    started.callback(driver.stop)
    started.push(print_output_on_failure(driver))
    return driver, driver.session(binary)


def main_road(binary, backend_url):
    with contextlib.ExitStack() as started:
        backend, desktop = backend_and_desktop(started, binary, backend_url)
        user = backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD}]})["users"][0]
        # The page's console lines reach the program's output once a test script is set.
        desktop.page_script("// no script of its own\n")
        driver, session = driven_program(started, desktop, binary)
        sign_in_with_password(session, EMAIL, PASSWORD)
        session.find_shown(button("Quick note"))
        check(window_labels(session) == ["main"], f"windows before recording: {window_labels(session)}")

        tone = TonePlayer(desktop.env, desktop.root, 30)
        started.callback(tone.stop)
        pressed = time.time()
        session.click(button("Quick note"))
        session.find_shown(button("Stop"))
        wait_until("the indicator window", lambda: INDICATOR in window_labels(session))
        wait_until("the indicator on the screen", lambda: indicator_on_screen(desktop), timeout=10)
        wait_until(f"{RECORD_SECONDS} s of recording", lambda: elapsed_seconds(session) >= RECORD_SECONDS,
                   timeout=RECORD_SECONDS + 10)
        tone.check_playing()
        session.click(button("Stop"))
        recorded = time.time() - pressed

        wait_until("the indicator to close", lambda: window_labels(session) == ["main"])
        check(not indicator_on_screen(desktop), "the indicator window is still on the screen")
        session.find_shown(button("Quick note"))
        tone.stop()

        notes = wait_until("the note row", lambda: backend.control("tables/notes"), timeout=60)
        check(len(notes) == 1 and notes[0]["user_id"] == user["id"], f"notes {notes}")
        audio = backend.control("tables/audio_files")
        check(len(audio) == 1 and audio[0]["id"] == notes[0]["audio_file_id"], f"audio files {audio}, notes {notes}")
        created = backend.requests("POST", "/functions/v1/create-note-from-upload")
        check(len(created) == 1 and created[0]["status"] == 200, f"create-note-from-upload requests {created}")
        body = created[0]["body"]
        check(sorted(body) == ["durationSec", "fileSizeBytes", "mimeType", "recordedAt", "source", "storagePath"],
              f"create-note-from-upload body {body}")
        check(re.fullmatch(f"{user['id']}/{UUID}/recording\\.ogg", body["storagePath"]), body["storagePath"])
        check((body["source"], body["mimeType"]) == ("mic", "audio/ogg"), body)
        check(isinstance(body["durationSec"], int) and RECORD_SECONDS - 1 <= body["durationSec"] <= recorded + 1,
              f"durationSec {body['durationSec']} after {recorded:.1f} s between the two presses")
        started = datetime.datetime.fromisoformat(body["recordedAt"].replace("Z", "+00:00")).timestamp()
        check(pressed - 1 <= started <= pressed + recorded, f"recordedAt {body['recordedAt']}, pressed at {pressed}")
        check(audio[0]["storage_path"] == body["storagePath"], f"audio file {audio[0]}, request {body}")

        objects = backend.control("storage/objects?bucket=audio")
        check([(o["name"], o["owner"], o["content_type"]) for o in objects] ==
              [(body["storagePath"], user["id"], "audio/ogg")], f"objects in bucket audio: {objects}")
        stored = backend.stored_object("audio", body["storagePath"])
        check(len(stored) == body["fileSizeBytes"], f"{len(stored)} bytes stored, {body['fileSizeBytes']} announced")
        check(stored[:4] == b"OggS" and b"OpusHead" in stored[:200], f"not Ogg Opus: {stored[:64]!r}")

        # The run ends by dropping its card. The default storage mode keeps the device copy of the Ogg file;
        # the WAV went with the compression.
        wait_until("the upload card to go",
                   lambda: session.run("return document.querySelectorAll('[data-upload-status]').length") == 0)
        folder = os.path.join(desktop.env["XDG_DATA_HOME"], "com.quietbrookstudio.nemba", "recordings")
        kept = os.listdir(folder)
        check(len(kept) == 1 and re.fullmatch(r"nemba_recording_\d+\.ogg", kept[0]), f"recordings folder: {kept}")
        ogg = os.path.join(folder, kept[0])
        with open(ogg, "rb") as f:
            check(f.read() == stored, "the device copy differs from the stored object")
        rms, hz = tone_strength(ogg, desktop.root)
        check(rms > 0.1 and abs(hz - TONE_HZ) < 20, f"the recording does not hold the tone: RMS {rms:.3f}, {hz:.0f} Hz")

        play_the_note(session, backend, notes[0]["id"], body["storagePath"])
        session.delete()


if __name__ == "__main__":
    harness.main({"main_road": lambda binary: main_road(binary, sys.argv[3])})
