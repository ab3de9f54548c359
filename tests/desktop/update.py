"""The updater end to end. The program, built to take its update address and
signing key from the test, runs from a folder of its own. A release server of
the test's own on loopback offers a newer build of the program, archived as
releases are and signed with a throw-away key. After sign-in the banner offers
it; "Install" shows the download's progress and replaces the program's file
only once the whole archive is verified; "Restart now" starts the new build in
the same process, which answers its new version. The same server then offers
the older build, signed as well: the new program offers nothing.
"""
import contextlib
import gzip
import hashlib
import http.server
import io
import json
import os
import platform
import shutil
import subprocess
import sys
import tarfile
import threading
import time

import harness
from desktop_test import page
from harness import Desktop, Failure, check
from local_backend import LocalBackend
from main_road import print_output_on_failure, wait_until
from signed_in import sign_in_with_password
from webdriver_client import WebDriver, button, text

EMAIL = "update.user@example.test"
PASSWORD = "update-pass"
# The download is served in slices over about this many seconds, so that the
# banner's progress can be watched.
DOWNLOAD_SECONDS = 4
MANIFEST = "/latest.json"

# Every main page reports the version it runs; the page of the new build then
# waits past the silent update check and reports what the banner and a check show.
UPDATE_PAGE = r"""
if (ipc.label !== "main") return;
const version = await attempt("plugin:app|version");
report("version", version);
if (version.ok !== NEW_VERSION) return;
const deadline = Date.now() + 30000;
while (!document.querySelector("header.top-bar") && Date.now() < deadline) await new Promise((r) => setTimeout(r, 200));
await new Promise((r) => setTimeout(r, 7000));
const banner = document.querySelector(".update-banner");
report("after-restart", {signedIn: !!document.querySelector("header.top-bar"),
                         banner: banner ? banner.innerText : null, check: await attempt("plugin:updater|check")});
"""


def platform_key():
    return "linux-" + platform.machine()


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class ReleaseServer:
    """The update address: one manifest and the archives it names, over plain
    HTTP on loopback, every request logged. Archives go out in slices."""

    def __init__(self):
        self.files = {}
        self.requests = []
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with server.lock:
                    body = server.files.get(self.path)
                    server.requests.append({"path": self.path, "at": time.time(), "status": 200 if body else 404})
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if self.path == MANIFEST:
                    self.wfile.write(body)
                    return
                step = 256 * 1024
                pause = DOWNLOAD_SECONDS / max(1, len(body) // step)
                for at in range(0, len(body), step):
                    self.wfile.write(body[at:at + step])
                    self.wfile.flush()
                    time.sleep(pause)

            def log_message(self, *args):
                pass

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.http.daemon_threads = True
        self.thread = threading.Thread(target=self.http.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.http.server_address[1]}"

    def publish(self, version, archive, signature):
        name = f"/nemba-{version}.tar.gz"
        manifest = {"version": version, "notes": f"Nemba {version}", "pub_date": "2026-12-16T10:00:00Z",
                    "platforms": {platform_key(): {"url": self.url + name, "signature": signature}}}
        with self.lock:
            self.files = {MANIFEST: json.dumps(manifest).encode(), name: archive}

    def served(self, path, since=0.0):
        with self.lock:
            return [r for r in self.requests if r["path"] == path and r["at"] >= since]

    def stop(self):
        self.http.shutdown()
        self.http.server_close()
        self.thread.join(10)


class Signer:
    """A throw-away release key, kept by nemba_release_signer in the test's folder."""

    def __init__(self, tool, folder):
        self.tool = tool
        self.key_file = os.path.join(folder, "release.key")
        self.public_key = self._run("keypair", self.key_file)

    def _run(self, *args):
        done = subprocess.run([self.tool, *args], capture_output=True, text=True, timeout=60)
        check(done.returncode == 0, f"nemba_release_signer {args[0]}: {done.stderr}")
        return done.stdout.strip()

    def release(self, binary, version, folder):
        """The build archived as releases are (a gzip tar holding only "nemba") and its signature,
        whose trusted comment names the version."""
        buffer = io.BytesIO()
        with gzip.GzipFile(fileobj=buffer, mode="wb", compresslevel=1, mtime=0) as packed:
            with tarfile.open(fileobj=packed, mode="w", format=tarfile.USTAR_FORMAT) as tar:
                info = tar.gettarinfo(binary, arcname="nemba")
                info.uid = info.gid = 0
                info.uname = info.gname = ""
                with open(binary, "rb") as f:
                    tar.addfile(info, f)
        path = os.path.join(folder, f"nemba-{version}.tar.gz")
        with open(path, "wb") as f:
            f.write(buffer.getvalue())
        comment = f"timestamp:{int(time.time())}\tfile:nemba-{version}.tar.gz\tversion:{version}"
        return buffer.getvalue(), self._run("sign", self.key_file, path, comment)


def wait_report(driver, step, match=lambda r: True, timeout=30):
    def found():
        return next((r for r in driver.reports() if r.get("step") == step and match(r)), None)
    return wait_until(f"the page's report {step!r}", found, timeout)


BANNER_STATE = """
const banner = document.querySelector('.update-banner');
if (!banner) return null;
const title = banner.querySelector('.update-banner-title');
const bar = banner.querySelector('[role=progressbar]');
const fill = banner.querySelector('.update-banner-fill');
return {title: title ? title.textContent : '', bar: bar ? bar.getAttribute('aria-valuenow') : null,
        fill: fill ? fill.style.width : null};
"""


def watch_download(session, installed):
    """The banner's states from "Install" to "Update ready": the percentages it showed, in order.
    While it downloads, the old program's file stays in place and nothing is written beside it."""
    old_file = os.stat(installed).st_ino
    folder = os.path.dirname(installed)
    shown = []
    deadline = time.time() + DOWNLOAD_SECONDS + 60
    while True:
        state = session.run(BANNER_STATE)
        check(state is not None, f"the banner went away while updating; page text: {session.page_text()!r}")
        if state["title"] == "Update ready":
            return shown
        if state["title"].startswith("Downloading update… "):
            percent = int(state["title"][len("Downloading update… "):].rstrip("%"))
            check(state["bar"] == str(percent) and state["fill"] == f"{percent}%", f"the progress bar {state}")
            if not shown or shown[-1] != percent:
                shown.append(percent)
            if percent < 100:
                check(os.stat(installed).st_ino == old_file and os.listdir(folder) == ["nemba"],
                      f"the program's folder changed at {percent}% of the download: {os.listdir(folder)}")
        check(time.time() < deadline, f"no \"Update ready\"; the banner shows {state}, after {shown}")
        time.sleep(0.1)


def update(binary, backend_url, next_binary, signer_tool, version, next_version):
    with contextlib.ExitStack() as started:
        backend = LocalBackend(backend_url)
        started.callback(backend.stop)
        desktop = Desktop(binary)
        started.callback(desktop.close)
        server = ReleaseServer()
        started.callback(server.stop)

        # The program runs from a folder of its own, which the update replaces it in.
        folder = os.path.join(desktop.root, "app")
        os.makedirs(folder)
        installed = os.path.join(folder, "nemba")
        shutil.copy2(binary, installed)
        releases = os.path.join(desktop.root, "releases")
        os.makedirs(releases)
        signer = Signer(signer_tool, releases)
        newer, newer_signature = signer.release(next_binary, next_version, releases)
        older, older_signature = signer.release(binary, version, releases)
        server.publish(next_version, newer, newer_signature)

        backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD}]})
        desktop.env.update({"NEMBA_TEST_UPDATE_ENDPOINT": server.url + MANIFEST,
                            "NEMBA_TEST_UPDATER_PUBKEY": signer.public_key})
        desktop.page_script(page(UPDATE_PAGE.replace("NEW_VERSION", json.dumps(next_version))))
        driver = WebDriver(desktop)
        started.callback(driver.stop)
        started.push(print_output_on_failure(driver))
        session = driver.session(installed)
        check(wait_report(driver, "version")["ok"] == version, driver.reports())
        pid = driver.program_pids()
        check(len(pid) == 1, f"driver children {pid}")

        # The silent check a few seconds after sign-in finds the newer build.
        sign_in_with_password(session, EMAIL, PASSWORD)
        session.find_shown(text("Update available"), timeout=30)
        session.find_shown(f"//*[@class='update-banner-line' and normalize-space(.)="
                           f"'Version {next_version} is ready to install.']")
        check([r["status"] for r in server.served(MANIFEST)] == [200], server.requests)

        session.click(button("Install"))
        shown = watch_download(session, installed)
        check(shown == sorted(shown) and any(0 < p < 100 for p in shown),
              f"the banner showed the download at {shown}")
        check(len(server.served(f"/nemba-{next_version}.tar.gz")) == 1, server.requests)
        session.find_shown(text("Restart Nemba to finish updating."))
        # Installed whole, in place of the old file, before any restart.
        check(sha256(installed) == sha256(next_binary), "the installed program is not the newer build")
        check(os.listdir(folder) == ["nemba"] and os.access(installed, os.X_OK), os.listdir(folder))

        # From now on the server offers the older build, signed like any release.
        server.publish(version, older, older_signature)
        restarted_at = time.time()
        try:
            session.click(button("Restart now"))
        except Failure:
            pass  # the program may leave before the driver hears back
        after = wait_report(driver, "after-restart", timeout=60)
        versions = [r["ok"] for r in driver.reports() if r["step"] == "version"]
        check(versions[0] == version and versions[-1] == next_version, f"the pages ran {versions}")
        check(driver.program_pids() == pid, f"not restarted in the same process: {pid} → {driver.program_pids()}")
        check(os.readlink(f"/proc/{pid[0]}/exe") == installed, os.readlink(f"/proc/{pid[0]}/exe"))

        check(after["signedIn"] and after["banner"] is None, f"after the restart: {after}")
        check(after["check"] == {"ok": None}, f"the new build's check found {after['check']}")
        checks = server.served(MANIFEST, restarted_at)
        check(len(checks) >= 2 and all(r["status"] == 200 for r in checks),
              f"the new build's checks: {checks}")
        check(not server.served(f"/nemba-{version}.tar.gz"), "the older build was downloaded")


if __name__ == "__main__":
    harness.main({"update": lambda binary: update(binary, *sys.argv[3:8])})
