#!/usr/bin/env python3
"""The command driver answers one line per request, in order, and ends at end of input."""
import json
import os
import subprocess
import sys
import tempfile

driver = sys.argv[1]
requests = [
    '{"cmd": "Start_recording"}',
    'not json',
    '{"args": {}}',
    '{"cmd": "start_recording ", "args": {"captureSystemAudio": true}}',
    '{"cmd": "add_task_to_reminders", "args": {"reminder": {"title": "a", "title": "b"}}}',
]
with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
    done = subprocess.run([driver], input="\n".join(requests) + "\n", capture_output=True, text=True,
                          env=env, timeout=30)
answers = [json.loads(line) for line in done.stdout.splitlines()]
expected = [
    {"err": "Command Start_recording not found"},
    {"err": "invalid request: not a JSON object"},
    {"err": "invalid request: \"cmd\" must be a string"},
    {"err": "Command start_recording  not found"},
    {"err": "invalid args `reminder` for command `add_task_to_reminders`: duplicate field `title`"},
]
if done.returncode != 0 or answers != expected:
    print("exit", done.returncode, "\nstdout:", done.stdout, "\nstderr:", done.stderr)
    sys.exit(1)

# --catalogue: one JSON object of three lists of distinct names, then exit 0.
listed = subprocess.run([driver, "--catalogue"], capture_output=True, text=True, timeout=30)
catalogue = json.loads(listed.stdout)
problems = []
if listed.returncode != 0 or len(listed.stdout.splitlines()) != 1:
    problems.append(f"exit {listed.returncode}, {len(listed.stdout.splitlines())} lines")
if sorted(catalogue) != ["commands", "events", "shellCommands"]:
    problems.append(f"keys {sorted(catalogue)}")
for key, names in catalogue.items():
    if not names or len(set(names)) != len(names) or not all(isinstance(n, str) and n for n in names):
        problems.append(f"{key}: {names}")
if not all(n.startswith("plugin:") and "|" in n for n in catalogue.get("shellCommands", [])):
    problems.append("shellCommands must all be plugin:<namespace>|<command>")
if "plugin:window|set_title" in catalogue.get("shellCommands", []):
    problems.append("a name the permission tables refuse is listed")
for name in ("start_recording", "read_recording_file_chunk", "compress_recording_file_opus"):
    if name not in catalogue.get("commands", []):
        problems.append(f"missing command {name}")
if "nemba:recording:pcm-frame" not in catalogue.get("events", []):
    problems.append("missing the live tap's event")
wrong = subprocess.run([driver, "--no-such-switch"], capture_output=True, text=True, timeout=30)
if wrong.returncode != 2 or "usage" not in wrong.stderr:
    problems.append(f"unknown switch: exit {wrong.returncode}, {wrong.stderr!r}")
if problems:
    print("catalogue:", listed.stdout, listed.stderr, *problems, sep="\n")
    sys.exit(1)
print("driver protocol: ok")
