"""Meeting toasts in the real program: the meeting detector's "meeting
started" (a process named after a meeting application runs while the private
sound server's default source records) opens a "Meeting detected" toast, and
an upcoming calendar event on the local backend opens its toast 10 s before
it starts. Each toast is its own small undecorated, transparent, always-on-top
window at the top right of the screen; "Start note-taking" in the calendar
toast starts a recording in the main window and closes the toast.

The toast windows' page runs a test script that reports what it shows and
presses a button when the test emits "nemba:test:press" to it. Runs inside
tests/sound/pulse_fixture.sh run.
"""
import contextlib
import datetime
import re
import sys

import harness
from desktop_test import page
from harness import MicrophoneInUse, NamedProcess, check
from local_backend import backend_and_desktop
from main_road import wait_until, window_labels
from signed_in import sign_in_with_password
from webdriver_client import WebDriver, button

EMAIL = "toast.user@example.test"
PASSWORD = "toast-pass"
TOAST_TITLE = "^Nemba meeting reminder$"
CONNECTION = "11111111-1111-4111-8111-111111111111"
EVENT = "22222222-2222-4222-8222-222222222222"
# Xvfb's 2880 x 1800 at scale 2: the toast's 380 x 150 logical pixels, 16 from the right edge, 48 from the top.
TOAST_GEOMETRY = {"x": (1440 - 380 - 16) * 2, "y": 48 * 2, "width": 380 * 2, "height": 150 * 2}

TOAST_PAGE = r"""
if (!ipc.label.startsWith("meeting-toast-")) return;
const until = async (probe) => {
  for (;;) { const v = probe(); if (v) return v; await new Promise((r) => setTimeout(r, 50)); }
};
await until(() => document.querySelector(".mtoast-card"));
const buttons = () => [...document.querySelectorAll("button")];
ipc.listeners.set("nemba:test:press", new Set([(p) => {
  if (p.label !== ipc.label) return;
  const pressed = buttons().find((b) => b.textContent.trim() === p.button || b.getAttribute("aria-label") === p.button);
  report("pressed:" + ipc.label, {found: !!pressed});
  if (pressed) pressed.click();
}]));
await ipc.invoke("plugin:event|listen", {event: "nemba:test:press"});
const query = new URLSearchParams(location.search);
report("toast:" + (query.get("eventId").startsWith("detected-") ? "detected" : "calendar"), {
  label: ipc.label,
  eventId: query.get("eventId"),
  title: document.querySelector(".mtoast-title").textContent,
  status: document.querySelector(".mtoast-status").textContent,
  buttons: buttons().map((b) => b.textContent.trim() || b.getAttribute("aria-label")),
  opaque: document.documentElement.classList.contains("opaque-window"),
  card: getComputedStyle(document.querySelector(".mtoast-window")).backgroundColor,
});
"""


def wait_report(driver, step, timeout=30):
    return wait_until(f"the report {step!r}", lambda: next((r for r in driver.reports() if r["step"] == step), None),
                      timeout=timeout)


def press(session, label, name):
    """Emits "nemba:test:press" from the main window; the toast's script presses the button."""
    answer = session.run_async("const done = arguments[arguments.length - 1];"
                               "window.__NEMBA_IPC__.invoke('plugin:event|emit', {event: 'nemba:test:press', "
                               "payload: {label: arguments[0], button: arguments[1]}})"
                               ".then(() => done('ok'), (e) => done(String(e)));",
                               label, name)
    check(answer == "ok", f"emit failed: {answer}")


def toast_window(desktop):
    """The X window of a toast on the screen: its id and place."""
    def shown():
        for wid in desktop.window_ids(TOAST_TITLE):
            g = desktop.geometry(wid)
            if g is not None and g["state"] == "IsViewable" and g["width"] > 100:
                return wid, g
        return None
    return wait_until("a toast window on the screen", shown, timeout=15)


def check_toast_window(desktop, wid, geometry, report):
    """Undecorated, on top, at its place; opaque, since Xvfb runs no compositing manager.

    Without one a see-through window's clear parts come out black, so the
    window keeps the screen's plain visual and its page fills it.
    """
    check({k: geometry[k] for k in TOAST_GEOMETRY} == TOAST_GEOMETRY, f"toast at {geometry}, expected {TOAST_GEOMETRY}")
    depth = re.search(r"Depth:\s+(\d+)", desktop.x11("xwininfo", "-id", str(wid)).stdout)
    depth = depth and depth.group(1)
    check(depth == "24", f"the toast window asks for an alpha channel: depth {depth}")
    check(report["opaque"], "the toast's page was not told that its window is opaque")
    check(report["card"] not in ("", "transparent", "rgba(0, 0, 0, 0)"),
          f"the toast's page fills nothing: {report['card']}")
    state = desktop.x11("xprop", "-id", str(wid), "_NET_WM_STATE").stdout
    check("_NET_WM_STATE_ABOVE" in state and "_NET_WM_STATE_SKIP_TASKBAR" in state, f"toast window state: {state}")
    hints = desktop.x11("xprop", "-id", str(wid), "_MOTIF_WM_HINTS").stdout
    check(re.search(r"=\s*0x2, 0x0, 0x0", hints), f"the toast window asks for decorations: {hints}")


def seed_calendar_event(backend, user_id, start):
    backend.control("seed", {"rows": {
        "calendar_connections": [{"id": CONNECTION, "user_id": user_id, "provider": "google"}],
        "calendar_events": [{"id": EVENT, "calendar_connection_id": CONNECTION, "title": "Quarterly planning",
                             "start_time": start.isoformat(),
                             "end_time": (start + datetime.timedelta(minutes=30)).isoformat(),
                             "conference_url": "https://meet.example.test/qp"}]}})


def meeting_toasts(binary, backend_url):
    with contextlib.ExitStack() as started:
        backend, desktop = backend_and_desktop(started, binary, backend_url)
        desktop.env["NEMBA_DETECTOR_TRACE"] = "1"
        user = backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD}]})["users"][0]
        desktop.page_script(page(TOAST_PAGE))
        driver = WebDriver(desktop)
        started.callback(driver.stop)
        session = driver.session(binary)
        sign_in_with_password(session, EMAIL, PASSWORD)
        session.find_shown(button("Quick note"))

        # A meeting application with the microphone in use: the detector's "meeting started".
        zoom = NamedProcess(desktop.bin, "zoom.us")
        started.callback(zoom.stop)
        microphone = MicrophoneInUse(desktop.env)
        started.callback(microphone.stop)
        detected = wait_report(driver, "toast:detected", timeout=60)
        check(re.fullmatch(r"meeting-toast-detected-\d{10}", detected["label"]), detected)
        check(detected["title"] == "Meeting detected" and detected["status"] == "Starting now", detected)
        check(detected["buttons"] == ["Start note-taking", "Dismiss"], detected)
        wid, geometry = toast_window(desktop)
        check_toast_window(desktop, wid, geometry, detected)
        press(session, detected["label"], "Dismiss")
        wait_until("the detected toast to close", lambda: window_labels(session) == ["main"])
        microphone.stop()
        zoom.stop()

        # An event 15 s ahead, read at once by a resync: its toast comes 10 s before the start.
        start = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0) + datetime.timedelta(seconds=15)
        seed_calendar_event(backend, user["id"], start)
        session.run("window.dispatchEvent(new Event('nemba:calendars-resynced'))")
        calendar = wait_report(driver, "toast:calendar", timeout=30)
        shown_at = datetime.datetime.now(datetime.timezone.utc)
        check(calendar["label"] == f"meeting-toast-{EVENT}" and calendar["title"] == "Quarterly planning", calendar)
        check(calendar["buttons"] == ["Start note-taking", "Join meeting", "Dismiss"], calendar)
        lead = (start - shown_at).total_seconds()
        check(3 <= lead <= 11, f"the toast showed {lead:.1f} s before the start")
        wid, geometry = toast_window(desktop)
        check_toast_window(desktop, wid, geometry, calendar)

        press(session, calendar["label"], "Start note-taking")
        session.find_shown(button("Stop"), timeout=30)
        wait_until("the toast to close", lambda: calendar["label"] not in window_labels(session))
        marks = session.run("return JSON.parse(localStorage.getItem('nemba_desktop_calendar_notified_v2'))")
        check(list(marks) == [EVENT] and datetime.datetime.fromisoformat(marks[EVENT]["startIso"]) == start, marks)
        session.click(button("Stop"))
        session.delete()


if __name__ == "__main__":
    harness.main({"meeting_toasts": lambda binary: meeting_toasts(binary, sys.argv[3])})
