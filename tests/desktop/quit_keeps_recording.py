"""Quitting during a recording keeps it: the user records a tone and quits,
once with the tray's "Quit Nemba" (through a StatusNotifier watcher of the
test's own) and once as the session ends (SIGTERM). The program stops the
recording and leaves its file; at the next start the signed-in user finds it
queued for upload with the recording's length, and "Upload now" on the feed's
pending row makes a note whose audio in bucket "audio" decodes to the tone.

Runs inside tests/sound/pulse_fixture.sh run: its daemon's sink "mic_feed"
feeds the built-in microphone.
"""
import contextlib
import os
import re
import signal
import sys
import wave

import harness
import tray_host
from harness import Desktop, check
from crash_recovery import (check_holds_tone, pending_queue, record_tone, signed_in_again, upload_from_feed,
                            wait_queue_done)
from local_backend import LocalBackend
from main_road import print_output_on_failure, wait_until
from signed_in import sign_in_with_password
from webdriver_client import WebDriver, button

EMAIL = "quit.user@example.test"
PASSWORD = "quit-pass"
RECORD_SECONDS = 4
KEPT_LINE = "[Recording] kept at exit for the next start: "


def kept_file(driver, folder, known):
    """The one recording file the program left that is not among `known`: finished, and named in the
    program's log line."""
    left = sorted(set(os.listdir(folder)) - set(known))
    check(len(left) == 1 and re.fullmatch(r"nemba_recording_\d+\.(ogg|wav)", left[0]),
          f"recordings folder: {os.listdir(folder)}")
    path = os.path.join(folder, left[0])
    output = driver.output_tail(400)
    check(any(line.startswith(KEPT_LINE) and line.endswith(f'"{path}"') for line in output),
          f"no line that keeps {path}: {output[-20:]}")
    check(not any("[Recording] discarded" in line for line in output), "the recording was discarded")
    if path.endswith(".wav"):
        with wave.open(path) as w:
            check(44 + 2 * w.getnframes() == os.path.getsize(path), "the WAV header was not finished")
    return path


def quit_while_recording(driver, session, tone, quit):
    """Ends the program with `quit`, and waits until it has gone."""
    programs = driver.program_pids()
    check(len(programs) == 1, f"the driver's programs: {programs}")
    quit(programs[0])
    wait_until("the program to end", lambda: not driver.program_pids(), timeout=15)
    tone.stop()
    session.delete()


def queued_entry(session, path, recorded):
    """The pending-upload entry of the kept file, holding the recording's length."""
    queue = wait_until("the kept recording in the pending-upload queue",
                       lambda: [e for e in pending_queue(session) if e["filePath"] == path], timeout=30)
    entry = queue[0]
    check(entry["status"] == "pending" and "error" not in entry and entry["fileSize"] == os.path.getsize(path),
          f"entry {entry}")
    check(recorded - 1 <= entry["durationSec"] <= recorded + 2,
          f"entry holds {entry['durationSec']} s after {recorded} s on the clock")
    return entry


def quit_keeps_recording(binary, backend_url):
    with contextlib.ExitStack() as started:
        backend = LocalBackend(backend_url)
        started.callback(backend.stop)
        host = tray_host.start()
        started.callback(host.stop)
        desktop = Desktop(binary)
        started.callback(desktop.close)
        harness.use_pulse_fixture(desktop)
        backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD}]})
        desktop.page_script("// no script of its own\n")
        driver = WebDriver(desktop)
        started.callback(driver.stop)
        started.push(print_output_on_failure(driver))
        folder = os.path.join(desktop.env["XDG_DATA_HOME"], "com.quietbrookstudio.nemba", "recordings")

        # "Quit Nemba" from the tray during a recording.
        session = driver.session(binary)
        sign_in_with_password(session, EMAIL, PASSWORD)
        session.find_shown(button("Quick note"))
        item = host.wait_item(20)
        quit_id = {entry["label"]: entry["id"] for entry in tray_host.menu_layout(item)}["Quit Nemba"]
        first_recorded, tone = record_tone(session, desktop, started, RECORD_SECONDS)
        quit_while_recording(driver, session, tone, lambda pid: tray_host.click(item, quit_id))
        first = kept_file(driver, folder, [])

        session = driver.session(binary)
        signed_in_again(session, EMAIL, PASSWORD)
        first_entry = queued_entry(session, first, first_recorded)

        # The session ends (SIGTERM) during a recording.
        session.find_shown(button("Quick note"))
        second_recorded, tone = record_tone(session, desktop, started, RECORD_SECONDS)
        quit_while_recording(driver, session, tone, lambda pid: os.kill(pid, signal.SIGTERM))
        second = kept_file(driver, folder, [os.path.basename(first)])

        session = driver.session(binary)
        signed_in_again(session, EMAIL, PASSWORD)
        second_entry = queued_entry(session, second, second_recorded)
        check(len(pending_queue(session)) == 2, f"queue {pending_queue(session)}")

        # Each becomes a note whose stored audio is the recorded tone.
        seen = set()
        for count, (entry, recorded) in enumerate([(first_entry, first_recorded), (second_entry, second_recorded)], 1):
            upload_from_feed(session, entry["id"])
            notes = wait_until(f"note {count}", lambda: (lambda n: n if len(n) == count else None)(
                backend.control("tables/notes")), timeout=90, interval=0.5)
            (note,) = [n for n in notes if n["id"] not in seen]
            seen.add(note["id"])
            audio = {row["id"]: row for row in backend.control("tables/audio_files")}
            stored = backend.stored_object("audio", audio[note["audio_file_id"]]["storage_path"])
            check_holds_tone(stored, desktop.root, recorded - 1, recorded + 2,
                             f"note {count}'s audio after {recorded} s on the clock")
        wait_queue_done(session)
        session.delete()


if __name__ == "__main__":
    harness.main({"quit_keeps_recording": lambda binary: quit_keeps_recording(binary, sys.argv[3])})
