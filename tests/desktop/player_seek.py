"""The note's player on a real recording of over a minute: the program's own
Ogg Opus compressor makes the recording from a sox-made tone (through the
headless driver, so that nothing has to be recorded in real time), the test
uploads it to bucket "audio" of the local backend as the user and writes the
note's rows. WebKit streams it from a signed address through GStreamer into
the private sound server.

The player shows the recording's length, and a transcript time, "Forward
15s", a marker and the seek bar each land within half a second of their
target and play on from there, out loud: the web process has an uncorked,
unmuted playback stream on the sound server while the position moves. In a
note merged from two copies of the recording, a transcript time in the second
one plays it from there as soon as its player is made.

Runs inside tests/sound/pulse_fixture.sh run.
"""
import contextlib
import json
import os
import re
import subprocess
import sys
import time
import urllib.request
import uuid

import harness
from harness import check
from local_backend import REPO, backend_and_desktop
from main_road import driven_program, wait_until
from signed_in import sign_in_with_password
from webdriver_client import button

EMAIL = "seek.user@example.test"
PASSWORD = "seek-pass"
PUBLIC_KEY = "sb_publishable_nemba_local_development_key_000"
PULSE_FIXTURE = os.path.join(REPO, "tests", "sound", "pulse_fixture.sh")
SECONDS = 72
SHOWN_LENGTH = "01:12"
UTTERANCE_AT = 50
MARKER_AT = 30
# In the merged note: the second recording's time of its utterance.
SECOND_AT = 20
# Where a seek may land from its target.
LANDING = 0.5
# How far past the landing the position must move to count as playing.
PLAYED = 0.6

AUDIO_STATE = ("const a = document.querySelector('audio');"
               "const shown = document.querySelector('[data-testid=audio-time]');"
               "return {time: a.currentTime, duration: a.duration, paused: a.paused, seeking: a.seeking,"
               "error: a.error && a.error.code, ready: a.readyState, network: a.networkState,"
               "shown: shown.textContent, seeked: window.__seeked.slice()};")
# Media events do not bubble; the document sees every player's when it listens as they go down.
RECORD_SEEKS = ("window.__seeked = [];"
                "document.addEventListener('seeked', (e) => window.__seeked.push(e.target.currentTime), true);")


def compressed_recording(driver_binary, folder):
    """The program's compressor run on a tone: (the Ogg Opus file's bytes, the length it measured)."""
    wav = os.path.join(folder, "nemba_recording_1700000000.wav")
    subprocess.run([PULSE_FIXTURE, "tone", wav, "440", str(SECONDS)], check=True, timeout=60)
    command = json.dumps({"cmd": "compress_recording_file_opus", "args": {"path": wav}}) + "\n"
    # The recording files live in the temporary folder the driver is given.
    run = subprocess.run([driver_binary], input=command, capture_output=True, text=True, timeout=120,
                         env=dict(os.environ, TMPDIR=folder))
    answer = json.loads(run.stdout.splitlines()[0])
    check("ok" in answer, f"the compressor answered {answer}: {run.stderr[-500:]}")
    with open(answer["ok"]["filePath"], "rb") as f:
        return f.read(), answer["ok"]["durationSec"]


def upload(backend, token, name, data):
    request = urllib.request.Request(f"{backend.url}/storage/v1/object/audio/{name}", data=data, method="POST",
                                     headers={"Authorization": f"Bearer {token}", "apikey": PUBLIC_KEY,
                                              "Content-Type": "audio/ogg"})
    with urllib.request.urlopen(request, timeout=30) as response:
        check(response.status == 200, f"upload answered {response.status}")


def seed_notes(backend, user, storage_path, duration):
    """A note of the recording, with a marker, and a note merged from two copies of it: (its id, the merged one's)."""
    audio = [{"id": str(uuid.uuid4()), "user_id": user, "storage_path": storage_path,
              "duration_sec": round(duration), "mime_type": "audio/ogg", "source": "mic"} for _ in range(3)]
    note, merged = str(uuid.uuid4()), str(uuid.uuid4())

    def row(note_id, title, audio_ids, later_at):
        utterances = [{"speaker": "A", "start": 0, "text": "Opening."},
                      {"speaker": "B", "start": later_at, "text": "Later."}]
        return {"id": note_id, "user_id": user, "title": title, "status": "ready", "audio_file_id": audio_ids[0],
                "audio_file_ids": audio_ids, "transcript": "Opening. Later.",
                "transcript_json": {"utterances": utterances}}

    backend.control("seed", {"rows": {
        "audio_files": audio,
        "notes": [row(note, "Seek note", [audio[0]["id"]], UTTERANCE_AT),
                  row(merged, "Merged note", [audio[1]["id"], audio[2]["id"]], round(duration) + SECOND_AT)],
        "recording_markers": [{"note_id": note, "user_id": user, "timestamp_sec": MARKER_AT, "type": "tag",
                               "label": "Decision"}],
    }})
    return note, merged


def open_capture(session, note_id):
    session.run("window.history.pushState({}, '', arguments[0]);"
                "window.dispatchEvent(new PopStateEvent('popstate'));", f"/notes/{note_id}")
    session.find_shown("//*[contains(@class, 'note-title')]")
    session.click("//button[@role='tab'][starts-with(normalize-space(.), 'Capture')]")
    session.find_shown("//button[@aria-label='Play']")


def web_process_streams():
    """The sound server's playback streams of the web process: their "Corked" and "Mute" values."""
    listing = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True, timeout=10).stdout
    blocks = listing.split("Sink Input #")[1:]
    return [dict(re.findall(r"^\s*(Corked|Mute): (\w+)$", block, re.M))
            for block in blocks if 'application.process.binary = "WebKitWebProcess"' in block]


def audio_state_when(session, what, ready):
    """The player's state once ready(state) holds; a failure names the last state and the playback streams."""
    last = {}

    def probe():
        last["state"] = session.run(AUDIO_STATE)
        return last["state"] if ready(last["state"]) else None
    try:
        return wait_until(what, probe, timeout=30)
    except harness.Failure as failure:
        raise harness.Failure(f"{failure}: player {last.get('state')}, streams {web_process_streams()}")


def seek_and_check(session, what, act, target_of):
    """Does act(), then checks the seek it makes: it lands within LANDING of target_of(the position before the act)
    and the element plays on from there, out loud, the length shown staying the recording's."""
    before = session.run(AUDIO_STATE)
    started = time.time()
    act()
    # Playback may move the position on while the act is under way.
    moved = 0 if before["paused"] else time.time() - started
    target, late_target = target_of(before["time"]), target_of(before["time"] + moved)

    def plays_on_after_landing(state):
        landed = state["seeked"][len(before["seeked"]):]
        moving = landed and not state["seeking"] and not state["paused"] and state["time"] >= landed[-1] + PLAYED
        return moving and {"Corked": "no", "Mute": "no"} in web_process_streams()

    state = audio_state_when(session, f"{what}: a seek to {target:.1f} s that plays on", plays_on_after_landing)
    landing, elapsed = state["seeked"][-1], time.time() - started
    check(target - LANDING <= landing <= late_target + LANDING,
          f"{what}: landed at {landing:.2f} s for a target of {target:.2f} s; {state}")
    check(state["time"] <= landing + elapsed + LANDING, f"{what}: ran ahead of real time: {state}")
    check(state["error"] is None and state["shown"].endswith(f" / {SHOWN_LENGTH}"), f"{what}: {state}")


def player_seek(binary, backend_url):
    with contextlib.ExitStack() as started:
        backend, desktop = backend_and_desktop(started, binary, backend_url)
        user = backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD, "session": True}]})["users"][0]

        data, duration = compressed_recording(os.path.join(os.path.dirname(binary), "nemba-driver"), desktop.root)
        check(abs(duration - SECONDS) < 0.1, f"the compressor measured {duration} s")
        storage_path = f"{user['id']}/{uuid.uuid4()}/recording.ogg"
        upload(backend, user["session"]["access_token"], storage_path, data)
        note_id, merged_id = seed_notes(backend, user["id"], storage_path, duration)

        desktop.page_script("// no script of its own\n")
        _, session = driven_program(started, desktop, binary)
        sign_in_with_password(session, EMAIL, PASSWORD)
        session.find_shown(button("Quick note"))
        session.run(RECORD_SEEKS)
        open_capture(session, note_id)

        # The length is the recording's, and the media stack knows it too: it cannot seek past a length it lacks.
        # (A length not yet known reads as null.)
        loaded = audio_state_when(session, "the element to know the length",
                                  lambda s: (s["duration"] or 0) >= SECONDS - 0.5)
        check(loaded["shown"] == f"00:00 / {SHOWN_LENGTH}" and loaded["duration"] < SECONDS + 0.5, f"loaded: {loaded}")

        seek_and_check(session, "a transcript time",
                       lambda: session.click(f"//button[@aria-label='Jump to 00:{UTTERANCE_AT}']"),
                       lambda _: UTTERANCE_AT)
        seek_and_check(session, "Forward 15s", lambda: session.click("//button[@aria-label='Forward 15s']"),
                       lambda position: position + 15)
        seek_and_check(session, "a marker", lambda: session.click("//button[contains(@class, 'marker-chip')]"),
                       lambda _: MARKER_AT)
        # A click on the middle of the bar, where the invisible range control lies over it.
        middle = session.run("return Number(document.querySelector('input.audio-seek').max) / 2;")
        seek_and_check(session, "the seek bar", lambda: session.click("//div[contains(@class, 'audio-progress')]"),
                       lambda _: middle)
        session.click("//button[@aria-label='Pause']")
        wait_until("the stream to be corked", lambda: {"Corked": "yes", "Mute": "no"} in web_process_streams(),
                   timeout=10)

        # The jump makes the second recording's player, which has not loaded anything yet when it is told where.
        open_capture(session, merged_id)
        session.find_shown("//*[normalize-space(.)='Merged from 2 recordings']")
        seek_and_check(session, "a transcript time in the second recording",
                       lambda: session.click(f"//button[@aria-label='Jump to 01:{SECONDS + SECOND_AT - 60}']"),
                       lambda _: SECOND_AT)
        session.delete()


if __name__ == "__main__":
    harness.main({"player_seek": lambda binary: player_seek(binary, sys.argv[3])})
