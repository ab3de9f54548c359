"""A new user signs up with an e-mail code, signs out, signs in with the
password, and stays signed in across a restart of the program.

The embedded web build talks to the backend address it was compiled with, so
the local backend runs on exactly that loopback port; the test fails at once
if something else holds it.
"""
import json
import os
import re
import socket
import subprocess
import sys
import time
import urllib.parse
import urllib.request

import harness
from harness import Desktop, Failure, check, stop_process
from webdriver_client import WebDriver, button, text

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EMAIL = "new.user@example.test"
PASSWORD = "secret-pass"
SESSION_KEY = "return Object.keys(localStorage).filter((k) => /^sb-.*-auth-token$/.test(k))"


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
    """tools/local-backend in memory on the given port."""

    def __init__(self, port):
        self.url = f"http://127.0.0.1:{port}"
        self.proc = subprocess.Popen([os.path.join(REPO, "scripts", "local-backend"), "--port", str(port)],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = self.proc.stdout.readline().strip()
        if line != f"listening on {self.url}":
            self.stop()
            raise Failure(f"the local backend did not start on {self.url}: {line} {self.proc.stdout.read()}")

    def control(self, path):
        with urllib.request.urlopen(f"{self.url}/__test/{path}", timeout=10) as response:
            return json.loads(response.read())

    def password_sign_ins(self):
        return [r for r in self.control("requests")
                if r["path"] == "/auth/v1/token" and r["query"] == "?grant_type=password" and r["status"] == 200]

    def stop(self):
        stop_process(self.proc)
        self.proc.stdout.close()


def open_layout(session):
    """The signed-in layout: the top bar, and in the window's default width the sidebar behind its menu
    button, showing the main navigation and the user's address."""
    session.find_shown("//header[contains(@class, 'top-bar')]")
    session.click("//header//button[@aria-label='Open menu']")
    session.find_shown("//nav[@aria-label='Main']//a[normalize-space(.)='Home']")
    session.find_shown("//nav[@aria-label='Main']//button[normalize-space(.)='Log Out']")
    # Shown too (the driver's visibility check misjudges a text clipped with an ellipsis).
    session.find(f"//nav[@aria-label='Main']//*[contains(@class, 'sidebar-email') and normalize-space(.)='{EMAIL}']")


def sign_up(binary, backend_url):
    port = backend_port(backend_url)
    backend = LocalBackend(port)
    desktop = Desktop(binary)
    driver = None
    try:
        driver = WebDriver(desktop)
        session = driver.session(binary)
        session.find(text("Welcome to Nemba"))
        session.click(button("Continue with Email"))
        session.click(button("Sign Up"))
        session.find(text("Create your account"))
        session.type("//input[@placeholder='Email address']", EMAIL)
        session.type("//input[@placeholder='Password (min 6 characters)']", PASSWORD)
        session.click(button("Create Account"))
        session.find(text("Check your email"))
        code = backend.control("last-code?email=" + urllib.parse.quote(EMAIL))["code"]
        session.type("//input[@placeholder='Enter 6-digit code']", code)
        session.click(button("Verify & Sign In"))
        open_layout(session)
        check(session.run("return location.pathname") == "/", session.run("return location.href"))
        if os.environ.get("NEMBA_TEST_SCREENSHOT"):
            time.sleep(1)  # the screen follows the page with a short delay
            desktop.x11("import", "-window", "root", os.environ["NEMBA_TEST_SCREENSHOT"])

        session.click(button("Log Out"))
        session.find(text("Welcome to Nemba"))
        check(session.run(SESSION_KEY) == [], "the session is still stored after signing out")

        session.click(button("Continue with Email"))
        session.type("//input[@placeholder='Email address']", EMAIL)
        session.type("//input[@placeholder='Password']", PASSWORD)
        session.click(button("Sign In"))
        open_layout(session)
        check(len(session.run(SESSION_KEY)) == 1, "no stored session after signing in")
        sign_ins = len(backend.password_sign_ins())
        check(sign_ins == 2, f"{sign_ins} password sign-ins, expected the one after sign-up and this one")

        # Quit the way the program quits, then let the driver start it anew.
        first = driver.program_pids()
        check(len(first) == 1, f"driver children {first}")
        # Deferred, so that the script's answer reaches the driver before the program ends.
        session.run("setTimeout(() => window.__NEMBA_IPC__.invoke('plugin:process|exit', {code: 0}), 200)")
        deadline = time.time() + 20
        while first[0] in driver.program_pids():
            check(time.time() < deadline, "the program did not quit")
            time.sleep(0.2)
        session.delete()

        session = driver.session(binary)
        check(driver.program_pids() not in ([], first), f"no new program: {driver.program_pids()}")
        open_layout(session)
        check(len(session.run(SESSION_KEY)) == 1, "the stored session did not survive the restart")
        check(len(backend.password_sign_ins()) == sign_ins, "the restarted program signed in again")
        session.delete()
    finally:
        if driver is not None:
            driver.stop()
        desktop.close()
        backend.stop()


if __name__ == "__main__":
    harness.main({"sign_up": lambda binary: sign_up(binary, sys.argv[3])})
