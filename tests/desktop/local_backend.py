"""tools/local-backend for desktop scenarios, on the loopback port the web build was compiled with.

The embedded web build talks to the backend address it was compiled with, so
the local backend runs on exactly that port. While something else holds it
(the same scenario of another checkout) a scenario waits; when it stays taken
the scenario fails.
"""
import json
import os
import re
import socket
import subprocess
import time
import urllib.parse
import urllib.request

import harness
from harness import Desktop, Failure, check, stop_process

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


# Desktop scenarios of other checkouts on this machine need the same port for a
# few seconds each; a scenario waits this long for it before it fails.
PORT_WAIT_SECONDS = 90


def backend_port(url):
    match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/?", url)
    check(match, f"the web build talks to {url}; this test needs a loopback backend address")
    return int(match.group(1))


def port_free(port):
    probe = socket.socket()
    # As the backend's own listening socket does, so that closed connections left in TIME_WAIT do not count.
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        probe.close()


class LocalBackend:
    """tools/local-backend with its test-control surface, in a temporary folder,
    on the port of the build's backend address."""

    def __init__(self, backend_url, data=None):
        """data: a folder that keeps the database and stored objects for a later backend, else a temporary one."""
        port = backend_port(backend_url)
        self.url = f"http://127.0.0.1:{port}"
        deadline = time.time() + PORT_WAIT_SECONDS
        while True:
            while not port_free(port):
                if time.time() > deadline:
                    raise Failure(f"port {port} (the build's NEMBA_BACKEND_URL {backend_url}) stayed in use for "
                                  f"{PORT_WAIT_SECONDS} s; stop what holds it or configure the build with another "
                                  "NEMBA_BACKEND_URL")
                time.sleep(0.5)
            self.proc = subprocess.Popen([os.path.join(REPO, "scripts", "local-backend"), "--port", str(port),
                                          "--test-control", *(["--data", data] if data else [])],
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            line = self.proc.stdout.readline().strip()
            if line == f"listening on {self.url}":
                return
            output = line + " " + self.proc.stdout.read()
            self.stop()
            # Taken by another scenario between the probe and the start: wait for it again.
            if "EADDRINUSE" not in output or time.time() > deadline:
                raise Failure(f"the local backend did not start on {self.url}: {output}")

    def control_bytes(self, path, body=None):
        """A call of the test-control surface: GET, or POST with a JSON body; the answer's bytes."""
        request = urllib.request.Request(f"{self.url}/__test/{path}",
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as response:
            return response.read()

    def control(self, path, body=None):
        """The parsed JSON answer of a test-control call."""
        raw = self.control_bytes(path, body)
        return json.loads(raw) if raw else None

    def stored_object(self, bucket, name):
        return self.control_bytes(f"storage/objects/{bucket}/{urllib.parse.quote(name)}")

    def requests(self, method, path):
        return [r for r in self.control("requests") if r["method"] == method and r["path"] == path]

    def password_sign_ins(self):
        return [r for r in self.requests("POST", "/auth/v1/token")
                if r["query"] == "?grant_type=password" and r["status"] == 200]

    def stop(self):
        stop_process(self.proc)
        self.proc.stdout.close()


def backend_and_desktop(started, binary, backend_url):
    """The local backend and a desktop whose programs use the private sound server of tests/sound/pulse_fixture.sh
    run; both stop when the exit stack `started` closes."""
    backend = LocalBackend(backend_url)
    started.callback(backend.stop)
    desktop = Desktop(binary)
    started.callback(desktop.close)
    harness.use_pulse_fixture(desktop)
    return backend, desktop
