"""The sign-in screen and the signed-in layout of the real program, through WebDriver."""
import time

from harness import check
from webdriver_client import button, text


def sign_in_with_password(session, email, password):
    session.find(text("Welcome to Nemba"))
    session.click(button("Continue with Email"))
    session.type("//input[@placeholder='Email address']", email)
    session.type("//input[@placeholder='Password']", password)
    session.click(button("Sign In"))


def open_layout(session, email):
    """The signed-in layout: the top bar, and in the window's default width the sidebar behind its menu
    button, showing the main navigation and the user's address."""
    session.find_shown("//header[contains(@class, 'top-bar')]")
    session.click("//header//button[@aria-label='Open menu']")
    session.find_shown("//nav[@aria-label='Main']//a[normalize-space(.)='Home']")
    session.find_shown("//nav[@aria-label='Main']//button[normalize-space(.)='Log Out']")
    # Shown too (the driver's visibility check misjudges a text clipped with an ellipsis).
    session.find(f"//nav[@aria-label='Main']//*[contains(@class, 'sidebar-email') and normalize-space(.)='{email}']")


def quit_program(driver, session):
    """Quits the program the way it quits itself and ends the session."""
    first = driver.program_pids()
    check(len(first) == 1, f"driver children {first}")
    # Deferred, so that the script's answer reaches the driver before the program ends.
    session.run("setTimeout(() => window.__NEMBA_IPC__.invoke('plugin:process|exit', {code: 0}), 200)")
    deadline = time.time() + 20
    while first[0] in driver.program_pids():
        check(time.time() < deadline, "the program did not quit")
        time.sleep(0.2)
    session.delete()
    return first
