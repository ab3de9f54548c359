"""WebKitWebDriver driving the real program: W3C WebDriver over HTTP on loopback.

The driver runs with the desktop's environment plus NEMBA_WEBDRIVER=1 and
starts the program itself for every session; it is stopped by its PID. Their
output lands in webdriver.log in the desktop's folder.
"""
import json
import os
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request

from harness import Failure, check, reports_in, stop_process

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def free_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def wait_for_port(port, alive, what, timeout=15):
    deadline = time.time() + timeout
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return
        except OSError:
            check(time.time() < deadline and alive(), f"{what} did not start")
            time.sleep(0.1)


class WebDriver:
    def __init__(self, desktop):
        self.port = free_port()
        # The driver's output and the program's (which inherits it) go to a log.
        self.log_path = os.path.join(desktop.root, "webdriver.log")
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}", "--host=127.0.0.1"],
                                         env=dict(desktop.env, NEMBA_WEBDRIVER="1"), stdout=log, stderr=log)
        wait_for_port(self.port, lambda: self.proc.poll() is None, "WebKitWebDriver")

    def output_tail(self, count=30):
        try:
            with open(self.log_path, errors="replace") as log:
                return log.read().splitlines()[-count:]
        except OSError:
            return []

    def reports(self):
        """The test reports the program's pages logged: the program's output goes to the driver's log."""
        with open(self.log_path, errors="replace") as log:
            return reports_in(log.read().splitlines())

    def call(self, method, path, body=None, timeout=30):
        """The answer's value; a WebDriver error raises Failure."""
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", method=method,
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as error:
            value = json.loads(error.read())["value"]
            raise WebDriverError(f"{method} {path}: {value.get('error')}: {value.get('message')}", value.get("error"))

    def session(self, binary):
        """A new session: the driver starts the program and hands over its main page."""
        value = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": os.path.abspath(binary), "args": []}}}})
        return Session(self, value)

    def program_pids(self):
        """The processes the driver started (the program of the current session)."""
        try:
            with open(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children") as f:
                return [int(pid) for pid in f.read().split()]
        except OSError:
            return []

    def stop(self):
        for pid in self.program_pids():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        stop_process(self.proc)


STALE = "stale element reference"


class WebDriverError(Failure):
    def __init__(self, message, code):
        super().__init__(message)
        self.code = code


class Session:
    def __init__(self, driver, value):
        self.driver = driver
        self.id = value["sessionId"]
        self.capabilities = value["capabilities"]

    def call(self, method, path, body=None):
        return self.driver.call(method, f"/session/{self.id}{path}", body)

    def run(self, script, *args):
        try:
            return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})
        except WebDriverError as error:
            raise Failure(f"{error} running {script!r}")

    def run_async(self, script, *args):
        return self.call("POST", "/execute/async", {"script": script, "args": list(args)})

    def find(self, xpath, timeout=20):
        """The first element the XPath selects, waiting for it to appear."""
        deadline = time.time() + timeout
        while True:
            try:
                return self.call("POST", "/element", {"using": "xpath", "value": xpath})[ELEMENT]
            except WebDriverError as error:
                if error.code != "no such element" or time.time() > deadline:
                    raise Failure(f"no element {xpath}: {error}; page text: {self.page_text()!r}")
            time.sleep(0.2)

    def find_shown(self, xpath, timeout=20):
        """The first element the XPath selects once it is displayed."""
        deadline = time.time() + timeout
        while True:
            element = self.find(xpath, timeout)
            try:
                if self.call("GET", f"/element/{element}/displayed"):
                    return element
            except WebDriverError as error:
                # A render between the find and the question replaced the
                # element; the XPath finds its successor next time round.
                if error.code != STALE or time.time() > deadline:
                    raise
            check(time.time() < deadline, f"{xpath} is not displayed; page text: {self.page_text()!r}")
            time.sleep(0.2)

    def page_text(self):
        try:
            return self.run("return document.body ? document.body.innerText.slice(0, 500) : ''")
        except Failure as error:
            return str(error)

    def click(self, xpath):
        self._act(xpath, "click", {})

    def type(self, xpath, text):
        self._act(xpath, "value", {"text": text})

    def _act(self, xpath, action, body, timeout=15):
        # An element that is shown but still moving or covered for a moment (a
        # page that is laying out under load) becomes interactable shortly.
        deadline = time.time() + timeout
        while True:
            try:
                self.call("POST", f"/element/{self.find(xpath)}/{action}", body)
                return
            except WebDriverError as error:
                if error.code in ("element not interactable", STALE) and time.time() < deadline:
                    time.sleep(0.2)
                    continue
                raise Failure(f"{action} {xpath}: {error}; page text: {self.page_text()!r}")

    def delete(self):
        try:
            self.call("DELETE", "")
        except Failure:
            pass  # the program already ended with its session


def button(label):
    """A button by its visible text."""
    return f"//button[normalize-space(.)={json.dumps(label)}]"


def text(words):
    """An element showing exactly these words."""
    return f"//*[normalize-space(text())={json.dumps(words)}]"
