"""A signed-in user with notes starts the program while the backend is down:
the feed says that the server cannot be reached, not that there are no notes,
and the user stays signed in. Once the backend is back the notes appear
without a restart or a click.
"""
import os
import shutil
import sys
import tempfile
import time

import harness
from harness import Desktop, check
from local_backend import LocalBackend
from signed_in import quit_program, sign_in_with_password
from webdriver_client import WebDriver, text

EMAIL = "offline.user@example.test"
PASSWORD = "offline-pass"
TITLE = "Planning before the outage"
UNREACHABLE = "Can't reach the Nemba server. Check your internet connection and try again."


def offline_feed(binary, backend_url):
    # The backend's data outlives it, as a hosted backend's does while it cannot be reached.
    data = tempfile.mkdtemp(prefix="nemba-offline-backend-")
    backend = LocalBackend(backend_url, data)
    desktop = Desktop(binary)
    driver = None
    try:
        user = backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD}]})["users"][0]
        backend.control("seed", {"rows": {"notes": [{"user_id": user["id"], "title": TITLE, "status": "ready"}]}})
        driver = WebDriver(desktop)
        session = driver.session(binary)
        sign_in_with_password(session, EMAIL, PASSWORD)
        session.find(text(TITLE))
        quit_program(driver, session)
        backend.stop()
        backend = None

        session = driver.session(binary)
        session.find_shown(text(UNREACHABLE), timeout=40)
        shown = session.page_text()
        check("No notes yet" not in shown and "Welcome to Nemba" not in shown, f"the page shows {shown!r}")
        if os.environ.get("NEMBA_TEST_SCREENSHOT"):
            time.sleep(1)  # the screen follows the page with a short delay
            desktop.x11("import", "-window", "root", os.environ["NEMBA_TEST_SCREENSHOT"])

        backend = LocalBackend(backend_url, data)
        # find, not find_shown: the driver's visibility check misjudges a title clipped with an ellipsis.
        session.find(text(TITLE), timeout=60)
        check(UNREACHABLE not in session.page_text(), "the message stays beside the notes")
        session.delete()
    finally:
        if driver is not None:
            driver.stop()
        desktop.close()
        if backend is not None:
            backend.stop()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    harness.main({"offline_feed": lambda binary: offline_feed(binary, sys.argv[3])})
