#!/usr/bin/python3
"""A power cut during a recording costs at most its last two seconds.

The recorder (recorder_driver record) records a steady tone from the private
PulseAudio daemon's built-in microphone into a data folder on the power-cut
file system; after 20 s the power goes, without a Stop, and the recorder is
killed. The backing folder must then hold the recording's WAV with all but
at most the last 2 s, and what the next start does (recorder_driver recover:
the leftovers' listing and their compression) must turn it into a valid Ogg
Opus file holding the tone, with ffprobe and sox as the judges.

    recorder_powercut.py RECORDER_DRIVER      (inside tests/sound/pulse_fixture.sh run)
"""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from mount import Mount

RECORD_SECONDS = 20
MOST_LOST_SECONDS = 2
TONE_HZ = 440
TONE_RMS = 0.5 / 2 ** 0.5
RATE = 48000


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def sox_stat(path, *effects):
    """sox's "stat" figures of the file (after the effects), by name."""
    run = subprocess.run(["sox", path, "-n", *effects, "stat"], capture_output=True, text=True, timeout=60)
    check(run.returncode == 0, f"sox refused {path}: {run.stderr}")
    figures = {}
    for line in run.stderr.splitlines():
        name, _, value = line.partition(":")
        try:
            figures[name.strip()] = float(value)
        except ValueError:
            pass
    return figures


def record_until_cut(driver, work):
    """Records on the power-cut file system and cuts the power after RECORD_SECONDS; answers the seconds
    recorded before the cut and the file system's status."""
    backing, mountpoint = os.path.join(work, "disk"), os.path.join(work, "mnt")
    os.makedirs(backing)
    os.makedirs(mountpoint)
    tone = os.path.join(work, "tone.wav")
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", tone, "synth", str(RECORD_SECONDS * 3),
                    "sine", str(TONE_HZ), "vol", "0.5"], check=True)
    player = subprocess.Popen(["paplay", "--device=mic_feed", tone])
    mount = Mount(backing, mountpoint)
    recorder = None
    try:
        time.sleep(0.5)  # the tone is playing before the recording starts
        recorder = subprocess.Popen([driver, "record", os.path.join(mountpoint, "data")], stdout=subprocess.PIPE,
                                    text=True)
        lines = []
        while not lines or not (lines[-1].startswith("recording ") or lines[-1] == ""):
            lines.append(recorder.stdout.readline())  # the recorder's own log lines come first
        started = time.monotonic()
        check(lines[-1].startswith("recording "), f"the recorder did not start: {lines}")
        time.sleep(RECORD_SECONDS)
        check(recorder.poll() is None, "the recorder ended before the cut")
        recorded = time.monotonic() - started
        outcome = mount.cut()
    finally:
        if recorder is not None:
            recorder.send_signal(signal.SIGKILL)
            recorder.wait()
        mount.close()
        player.terminate()
        player.wait()
    return backing, recorded, outcome


def powercut_recorder(driver):
    with tempfile.TemporaryDirectory(prefix="powercut-recorder-") as work:
        os.chmod(work, 0o755)
        backing, recorded, outcome = record_until_cut(driver, work)
        # Twice a second while recording, and the folders' syncs of its name.
        check(outcome["syncs"] >= RECORD_SECONDS, f"too few syncs in {recorded:.1f} s: {outcome}")

        folder = os.path.join(backing, "data", "recordings")
        left = os.listdir(folder) if os.path.isdir(folder) else []
        check(len(left) == 1 and re.fullmatch(r"nemba_recording_\d+\.wav", left[0]),
              f"after the cut the recordings folder holds {left}")
        wav = os.path.join(folder, left[0])
        held = (os.path.getsize(wav) - 44) / 2 / RATE
        check(recorded - MOST_LOST_SECONDS <= held <= recorded + 0.5,
              f"the WAV holds {held:.2f} s of {recorded:.2f} s recorded before the cut")

        run = subprocess.run([driver, "recover", os.path.join(backing, "data")], capture_output=True, text=True,
                             timeout=120)
        check(run.returncode == 0, f"the recovery failed: {run.stderr}")
        answer = json.loads(run.stdout.strip().splitlines()[-1])
        listed = answer["listed"]
        check(len(listed) == 1 and listed[0]["filePath"] == wav and listed[0]["sampleRate"] == RATE
              and abs(listed[0]["durationSec"] - held) < 0.01, f"the listing after the cut: {listed}")
        compressed = answer["compressed"]
        check(len(compressed) == 1 and "error" not in compressed[0], f"the compression: {compressed}")
        ogg = compressed[0]["filePath"]
        check(ogg == wav[:-4] + ".ogg" and os.path.exists(ogg) and not os.path.exists(wav),
              f"after the compression the folder holds {os.listdir(folder)}")

        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels:"
                                "format=format_name,duration", "-of", "json", ogg],
                               capture_output=True, text=True, timeout=60)
        check(probe.returncode == 0, f"ffprobe refused the Ogg file: {probe.stderr}")
        info = json.loads(probe.stdout)
        stream = info["streams"][0]
        check(info["format"]["format_name"] == "ogg" and stream["codec_name"] == "opus" and stream["channels"] == 1,
              f"ffprobe: {info}")
        check(abs(float(info["format"]["duration"]) - held) < 0.1, f"the Ogg lasts {info['format']['duration']} s, "
              f"the WAV held {held:.2f} s")

        decoded = os.path.join(work, "decoded.wav")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", ogg, "-ar", str(RATE), decoded],
                       check=True, timeout=60)
        for what, effects in (("the whole recording", ()), ("its last second", ("trim", "-1"))):
            figures = sox_stat(decoded, *effects)
            rms, hz = figures.get("RMS     amplitude", 0), figures.get("Rough   frequency", 0)
            check(abs(rms - TONE_RMS) < 0.05 and abs(hz - TONE_HZ) < 10,
                  f"{what} does not hold the tone: RMS {rms:.3f}, {hz:.0f} Hz")
        print(f"[powercut-recorder] {held:.2f} s of {recorded:.2f} s kept after {outcome['syncs']} syncs")


def main():
    try:
        powercut_recorder(sys.argv[1])
    except Failure as failure:
        print(f"FAIL {failure}")
        sys.exit(1)
    print("PASS powercut_recorder")


if __name__ == "__main__":
    main()
