"""A new user signs up with an e-mail code, signs out, signs in with the
password, and stays signed in across a restart of the program.
"""
import os
import sys
import time
import urllib.parse

import harness
from harness import Desktop, check
from local_backend import LocalBackend
from signed_in import open_layout, quit_program, sign_in_with_password
from webdriver_client import WebDriver, button, text

EMAIL = "new.user@example.test"
PASSWORD = "secret-pass"
SESSION_KEY = "return Object.keys(localStorage).filter((k) => /^sb-.*-auth-token$/.test(k))"


def sign_up(binary, backend_url):
    backend = LocalBackend(backend_url)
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
        session.find(text("Enter the code"))
        code = backend.control("last-code?email=" + urllib.parse.quote(EMAIL))["code"]
        session.type("//input[@placeholder='Enter 6-digit code']", code)
        session.click(button("Verify & Sign In"))
        open_layout(session, EMAIL)
        check(session.run("return location.pathname") == "/", session.run("return location.href"))
        if os.environ.get("NEMBA_TEST_SCREENSHOT"):
            time.sleep(1)  # the screen follows the page with a short delay
            desktop.x11("import", "-window", "root", os.environ["NEMBA_TEST_SCREENSHOT"])

        session.click(button("Log Out"))
        session.find(text("Welcome to Nemba"))
        check(session.run(SESSION_KEY) == [], "the session is still stored after signing out")

        sign_in_with_password(session, EMAIL, PASSWORD)
        open_layout(session, EMAIL)
        check(len(session.run(SESSION_KEY)) == 1, "no stored session after signing in")
        sign_ins = len(backend.password_sign_ins())
        check(sign_ins == 2, f"{sign_ins} password sign-ins, expected the one after sign-up and this one")

        # Quit the way the program quits, then let the driver start it anew.
        first = quit_program(driver, session)
        session = driver.session(binary)
        check(driver.program_pids() not in ([], first), f"no new program: {driver.program_pids()}")
        open_layout(session, EMAIL)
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
