#!/usr/bin/python3
"""The local backend keeps, through a power cut, everything it acknowledged.

A backend serves its data folder on the power-cut file system. Users sign
up, write notes and store recordings (a direct upload and a resumable one
in chunks), and each answer that says it is done is noted. Then the power
is cut while a last upload is still arriving, right after another one's
answer. A backend started on what the
disk kept must give back every noted account, row and object, byte for byte.
"""

import base64
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

from mount import Mount

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BACKEND = os.path.join(ROOT, "scripts", "local-backend")
KEY = os.environ.get("NEMBA_BACKEND_KEY", "sb_publishable_nemba_local_development_key_000")


def request(base, method, path, body=None, headers=None, raw=None):
    data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
    sent = {"apikey": KEY, **({"Content-Type": "application/json"} if body is not None else {}), **(headers or {})}
    req = urllib.request.Request(base + path, data=data, method=method, headers=sent)
    try:
        with urllib.request.urlopen(req, timeout=60) as answer:
            return answer.status, dict(answer.headers), answer.read()
    except urllib.error.HTTPError as error:
        return error.code, dict(error.headers), error.read()


def start_backend(data, test_control):
    args = [BACKEND, "--port", "0", "--data", data] + (["--test-control"] if test_control else [])
    child = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = child.stdout.readline()
    match = re.match(r"^listening on (http://\S+)$", line.strip())
    if not match:
        child.kill()
        raise RuntimeError(f"the backend did not start: {line}{child.stderr.read()}")
    return child, match.group(1)


def sign_up(base, email):
    assert request(base, "POST", "/functions/v1/auth-send-otp",
                   {"email": email, "type": "signup", "password": "pass-123"})[0] == 200
    status, _, code = request(base, "GET", f"/__test/last-code?email={email}")
    assert status == 200, code
    status, _, text = request(base, "POST", "/functions/v1/auth-verify-otp",
                              {"email": email, "code": json.loads(code)["code"], "type": "signup"})
    assert status == 200, text
    return sign_in(base, email)


def sign_in(base, email):
    status, _, text = request(base, "POST", "/auth/v1/token?grant_type=password",
                              {"email": email, "password": "pass-123"})
    return status, (json.loads(text) if status == 200 else None)


def auth(session):
    return {"Authorization": f"Bearer {session['access_token']}"}


def resumable(base, session, name, data, chunk, tus_headers):
    meta = ",".join(f"{k} {base64.b64encode(v.encode()).decode()}"
                    for k, v in (("bucketName", "audio"), ("objectName", name)))
    status, headers, _ = request(base, "POST", "/storage/v1/upload/resumable", raw=b"",
                                 headers={**auth(session), **tus_headers,
                                          "Upload-Length": str(len(data)), "Upload-Metadata": meta})
    assert status == 201, status
    location = headers["Location"]
    for offset in range(0, len(data), chunk):
        status, _, text = request(base, "PATCH", location, raw=data[offset:offset + chunk],
                                  headers={**auth(session), **tus_headers, "Upload-Offset": str(offset),
                                           "Content-Type": "application/offset+octet-stream"})
        assert status == 204, (status, text)


def postmaster_pid(data):
    with open(os.path.join(data, "postgres", "postmaster.pid")) as pid_file:
        return int(pid_file.readline())


def wait_gone(pid, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.05)
    raise RuntimeError(f"process {pid} outlived the cut")


def main():
    work = tempfile.mkdtemp(prefix="nemba-backend-powercut-")
    backing, mountpoint = os.path.join(work, "backing"), os.path.join(work, "mnt")
    os.mkdir(backing)
    os.mkdir(mountpoint)
    mount = Mount(backing, mountpoint)
    backend = None
    try:
        backend, base = start_backend(os.path.join(mountpoint, "data"), test_control=True)
        tus = {"Tus-Resumable": "1.0.0"}
        kept = {"accounts": [], "notes": [], "objects": []}
        for n in range(2):
            email = f"cut{n}@example.test"
            status, session = sign_up(base, email)
            assert status == 200
            kept["accounts"].append((email, session["user"]["id"]))
            for k in range(5):
                title = f"Note {k} of {email}"
                status, _, text = request(base, "POST", "/rest/v1/notes", {"title": title},
                                          headers={**auth(session), "Prefer": "return=representation"})
                assert status == 201, text
                kept["notes"].append((email, json.loads(text)[0]["id"], title))
            direct = os.urandom(300_000 + n)
            name = f"{session['user']['id']}/direct-{n}.ogg"
            status, _, text = request(base, "POST", f"/storage/v1/object/audio/{name}", raw=direct,
                                      headers={**auth(session), "Content-Type": "audio/ogg"})
            assert status == 200, text
            kept["objects"].append((email, name, direct))
            chunked = os.urandom(3 * 1024 * 1024 + n)
            name = f"{session['user']['id']}/resumable-{n}.ogg"
            resumable(base, session, name, chunked, 1024 * 1024, tus)
            kept["objects"].append((email, name, chunked))

        # A last upload still arriving when the power goes.
        email, _ = kept["accounts"][0]
        _, session = sign_in(base, email)
        meta = f"bucketName {base64.b64encode(b'audio').decode()},objectName " + base64.b64encode(
            f"{session['user']['id']}/cut.ogg".encode()).decode()
        request(base, "POST", "/storage/v1/upload/resumable", raw=b"",
                headers={**auth(session), **tus, "Upload-Length": str(8 << 20), "Upload-Metadata": meta})

        # The power goes right after a direct upload's answer, so that no
        # later upload's folder sync makes its name durable for it.
        last = os.urandom(1000)
        name = f"{session['user']['id']}/last.ogg"
        status, _, text = request(base, "POST", f"/storage/v1/object/audio/{name}", raw=last,
                                  headers={**auth(session), "Content-Type": "audio/ogg"})
        assert status == 200, text
        kept["objects"].append((email, name, last))

        # The cut comes first; the processes that still hold the mount's files
        # then go, as they would with the machine, and the mount detaches.
        server = postmaster_pid(os.path.join(mountpoint, "data"))
        os.kill(mount.process.pid, signal.SIGUSR1)
        time.sleep(0.2)
        backend.kill()
        backend.wait()
        wait_gone(server)
        mount.process.wait(timeout=60)
        with open(mount.status_file) as status:
            outcome = json.load(status)
        os.unlink(mount.status_file)
        assert outcome["cut"] and outcome["syncs"] > 0, outcome

        backend, base = start_backend(os.path.join(backing, "data"), test_control=False)
        sessions = {}
        for email, user_id in kept["accounts"]:
            status, session = sign_in(base, email)
            assert status == 200, f"account {email} was lost"
            assert session["user"]["id"] == user_id
            sessions[email] = session
        for email, note_id, title in kept["notes"]:
            status, _, text = request(base, "GET", f"/rest/v1/notes?select=title&id=eq.{note_id}",
                                      headers=auth(sessions[email]))
            assert status == 200 and json.loads(text) == [{"title": title}], f"note {note_id}: {text}"
        for email, name, data in kept["objects"]:
            status, _, body = request(base, "GET", f"/storage/v1/object/authenticated/audio/{name}",
                                      headers=auth(sessions[email]))
            assert status == 200 and body == data, f"object {name}: {status}, {len(body)} of {len(data)} bytes"
        print(f"[backend-powercut] kept {len(kept['accounts'])} accounts, {len(kept['notes'])} notes and "
              f"{len(kept['objects'])} objects through a cut ({outcome['syncs']} syncs, "
              f"{outcome.get('reverted_files', 0)} files reverted)")
        print("1 passed, 0 failed")
    finally:
        if backend is not None and backend.poll() is None:
            backend.send_signal(signal.SIGTERM)
            backend.wait(timeout=60)
        mount.close()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(backing + ".powercut-keep", ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
