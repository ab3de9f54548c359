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
]
if done.returncode != 0 or answers != expected:
    print("exit", done.returncode, "\nstdout:", done.stdout, "\nstderr:", done.stderr)
    sys.exit(1)
print("driver protocol: ok")
