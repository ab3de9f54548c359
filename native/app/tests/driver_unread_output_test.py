#!/usr/bin/env python3
"""With nobody reading its standard output, the command driver keeps recording:
the live tap's events wait in the driver's own queue (the oldest frames are
dropped), never in the audio callback. Once the output is read again, the
answers all arrive and the driver ends.

Runs inside tests/sound/pulse_fixture.sh run (its built-in microphone)."""
import glob
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

BYTES_PER_SECOND = 48000 * 2  # the recording: 48 kHz mono 16-bit


def fail(message, proc=None, errors=None):
    print(message)
    if proc is not None and proc.poll() is None:
        proc.kill()
    if errors is not None:
        errors.seek(0)
        print("driver stderr:", errors.read()[-4000:])
    sys.exit(1)


def wait_for(what, probe, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    return None


driver = sys.argv[1]
with tempfile.TemporaryDirectory() as home, tempfile.TemporaryFile("w+") as errors:
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
    proc = subprocess.Popen([driver], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors,
                            env=env, text=True)
    proc.stdin.write(json.dumps({"cmd": "start_recording", "args": {"captureSystemAudio": False}}) + "\n")
    proc.stdin.flush()
    pattern = os.path.join(home, "data", "*", "recordings", "nemba_recording_*.wav")
    found = wait_for("the recording file", lambda: glob.glob(pattern), 20)
    if not found:
        fail("no recording file appeared", proc, errors)
    wav = found[0]
    # The pipe's buffer holds well under a second of the live tap: after that an
    # unread output would hold up a callback that writes to it.
    time.sleep(1.5)
    first = os.path.getsize(wav)
    time.sleep(3)
    grown = os.path.getsize(wav) - first
    if grown < 2 * BYTES_PER_SECOND:
        fail(f"the recording grew by {grown} bytes in 3 s while the output was not read", proc, errors)

    lines = []
    reader = threading.Thread(target=lambda: lines.extend(proc.stdout), daemon=True)
    reader.start()
    proc.stdin.write(json.dumps({"cmd": "stop_recording"}) + "\n")
    proc.stdin.close()
    try:
        code = proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        fail("the driver did not end after its input did", proc, errors)
    reader.join(timeout=10)
    messages = [json.loads(line) for line in lines]
    answers = [m for m in messages if "event" not in m]
    frames = [m for m in messages if m.get("event") == "nemba:recording:pcm-frame"]
    if code != 0 or len(answers) != 2 or not all("ok" in a for a in answers):
        fail(f"exit {code}, answers {answers}", None, errors)
    if answers[1]["ok"].get("filePath") != wav or not frames:
        fail(f"stop answered {answers[1]}, {len(frames)} live-tap frames", None, errors)
print("driver with unread output: ok")
