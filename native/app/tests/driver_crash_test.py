#!/usr/bin/env python3
"""Killed in the middle of a recording, the program leaves the recording's WAV
and nothing else: the Ogg it was encoding while recording has no name in any
folder, so it goes with the program. Runs against the sound-server fixture."""
import glob
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

driver = sys.argv[1]


def wait_for(condition, what, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise SystemExit(f"timed out waiting for {what}")


def unnamed_files(pid, folder):
    found = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith(os.path.join(folder, "#")) and target.endswith(" (deleted)"):
            found.append(target)
    return found


with tempfile.TemporaryDirectory() as root:
    folders = {name: os.path.join(root, name) for name in ("home", "data", "cache", "config", "tmp")}
    for path in folders.values():
        os.makedirs(path)
    env = dict(os.environ, HOME=folders["home"], XDG_DATA_HOME=folders["data"],
               XDG_CACHE_HOME=folders["cache"], XDG_CONFIG_HOME=folders["config"], TMPDIR=folders["tmp"])
    process = subprocess.Popen([driver], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, env=env)
    answers = []
    errors = []

    def drain(stream, into, keep):
        for line in stream:
            if keep(line):
                into.append(line)

    # The live tap's events are read (and dropped) so that the driver never waits on its output.
    threading.Thread(target=drain, args=(process.stdout, answers, lambda line: '"event"' not in line),
                     daemon=True).start()
    threading.Thread(target=drain, args=(process.stderr, errors, lambda line: True), daemon=True).start()
    try:
        process.stdin.write(json.dumps({"cmd": "start_recording", "args": {"captureSystemAudio": False}}) + "\n")
        process.stdin.flush()
        wait_for(lambda: answers, "the start's answer")
        if json.loads(answers[0]) != {"ok": None}:
            raise SystemExit(f"start answered {answers[0]}; log:\n{''.join(errors)}")
        wavs = glob.glob(os.path.join(folders["data"], "**", "recordings", "nemba_recording_*.wav"),
                         recursive=True)
        if len(wavs) != 1:
            raise SystemExit(f"expected one recording, found {wavs}")
        wav = wavs[0]
        recordings = os.path.dirname(wav)
        # Three seconds in: the header has been brought up to date, and the
        # encoding made while recording runs beside the WAV.
        wait_for(lambda: os.path.getsize(wav) > 44 + 3 * 96000, "three seconds of recording")
        wait_for(lambda: unnamed_files(process.pid, recordings), "the encoding beside the WAV")
    finally:
        process.send_signal(signal.SIGKILL)
        process.wait(timeout=10)

    left = sorted(os.path.relpath(os.path.join(d, f), root) for d, _, files in os.walk(root) for f in files)
    if left != [os.path.relpath(wav, root)]:
        raise SystemExit(f"files left behind: {left}")
    with open(wav, "rb") as f:
        header = f.read(44)
    data_bytes = int.from_bytes(header[40:44], "little")
    if header[:4] != b"RIFF" or header[8:12] != b"WAVE" or data_bytes < 2 * 96000:
        raise SystemExit(f"the leftover WAV's header describes {data_bytes} bytes: {header!r}")
print("driver crash: the WAV is left, and nothing else")
