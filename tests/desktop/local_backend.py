"""tools/local-backend for desktop scenarios, on the loopback port the web build was compiled with.

The embedded web build talks to the backend address it was compiled with, so
the local backend runs on exactly that port; a scenario fails at once if
something else holds it.
"""
import json
import os
import re
import socket
import subprocess
import urllib.request

from harness import Failure, check, stop_process

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def backend_port(url):
    match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/?", url)
    check(match, f"the web build talks to {url}; this test needs a loopback backend address")
    port = int(match.group(1))
    probe = socket.socket()
    # As the backend's own listening socket does, so that closed connections left in TIME_WAIT do not count.
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind(("127.0.0.1", port))
    except OSError as error:
        raise Failure(f"port {port} (the build's NEMBA_BACKEND_URL {url}) is in use: {error}; "
                      "stop what holds it or configure the build with another NEMBA_BACKEND_URL")
    finally:
        probe.close()
    return port


class LocalBackend:
    """tools/local-backend in memory on the port of the build's backend address."""

    def __init__(self, backend_url):
        port = backend_port(backend_url)
        self.url = f"http://127.0.0.1:{port}"
        self.proc = subprocess.Popen([os.path.join(REPO, "scripts", "local-backend"), "--port", str(port)],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = self.proc.stdout.readline().strip()
        if line != f"listening on {self.url}":
            self.stop()
            raise Failure(f"the local backend did not start on {self.url}: {line} {self.proc.stdout.read()}")

    def control(self, path, body=None):
        """A call of the test-control surface: GET, or POST with a JSON body; the parsed answer."""
        request = urllib.request.Request(f"{self.url}/__test/{path}",
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as response:
            raw = response.read()
            return json.loads(raw) if raw else None

    def requests(self, method, path):
        return [r for r in self.control("requests") if r["method"] == method and r["path"] == path]

    def password_sign_ins(self):
        return [r for r in self.requests("POST", "/auth/v1/token")
                if r["query"] == "?grant_type=password" and r["status"] == 200]

    def stop(self):
        stop_process(self.proc)
        self.proc.stdout.close()
