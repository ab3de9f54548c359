"""A recording survives its window's web process: the user records a tone, the
main window's web process is killed (SIGKILL, as a crash of it would end it),
the program says so and loads the page again, and the page carries on with the
recording, its clock running on from where it was. The indicator's web process
ends too and its page comes back. Stop then makes one note whose audio in
bucket "audio" decodes to the tone for the whole recording, before and after
the kill.

Runs inside tests/sound/pulse_fixture.sh run: its daemon's sink "mic_feed"
feeds the built-in microphone.
"""
import contextlib
import os
import signal
import sys
import time

import harness
from harness import check, web_processes
from crash_recovery import check_holds_tone, record_tone
from local_backend import backend_and_desktop
from desktop_test import page
from main_road import INDICATOR, driven_program, indicator_on_screen, wait_until, window_labels
from signed_in import sign_in_with_password
from webdriver_client import button

EMAIL = "web.process.user@example.test"
PASSWORD = "web-process-pass"
BEFORE_SECONDS = 4
AFTER_SECONDS = 3
ENDED_LINE = "[shell] the web process of window `{}` crashed; reloading its page"


# The page that comes back is seen and stopped by a page script: the WebDriver session ends with the page's
# web process. The script acts only in a main page that shows a recording already running when it appears.
BACK_PAGE = f"""
if (ipc.label !== "main") return;
const shown = () => {{
  const e = document.querySelector("[data-testid=overlay-elapsed]");
  return e ? e.textContent.trim() : "";
}};
const seconds = (text) => text.split(":").reduce((s, part) => s * 60 + Number(part), 0);
let back = null;
for (;;) {{
  await new Promise((resolve) => setTimeout(resolve, 200));
  const text = shown();
  if (!text) continue;
  const now = seconds(text);
  if (back === null) {{
    if (now < {BEFORE_SECONDS}) return;
    back = now;
    report("back", {{seconds: now}});
  }}
  if (now >= back + {AFTER_SECONDS}) {{
    const stop = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Stop");
    report("stop", {{seconds: now, button: !!stop}});
    if (stop) stop.click();
    return;
  }}
}}
"""


def ended(driver, label):
    return any(line.startswith(ENDED_LINE.format(label)) for line in driver.output_tail(200))


def report_of(driver, step):
    return next((r for r in driver.reports() if r["step"] == step), None)


def web_process_ends(binary, backend_url):
    with contextlib.ExitStack() as started:
        backend, desktop = backend_and_desktop(started, binary, backend_url)
        user = backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD}]})["users"][0]
        desktop.page_script(page(BACK_PAGE))
        driver, session = driven_program(started, desktop, binary)
        sign_in_with_password(session, EMAIL, PASSWORD)
        session.find_shown(button("Quick note"))
        (program,) = driver.program_pids()
        # The indicator's page comes with the recording: the main window's web process is the one before it.
        (main_process,) = web_processes(program)

        pressed = time.time()
        before, tone = record_tone(session, desktop, started, BEFORE_SECONDS)
        wait_until("the indicator window", lambda: INDICATOR in window_labels(session))
        (indicator_process,) = [pid for pid in web_processes(program) if pid != main_process]
        os.kill(main_process, signal.SIGKILL)
        wait_until("the program's line on the ended web process", lambda: ended(driver, "main"), timeout=15)
        back = wait_until("the page back with the recording", lambda: report_of(driver, "back"), timeout=30)
        check(back["seconds"] >= before, f"the page came back at {back['seconds']} s after {before} s")
        check(main_process not in web_processes(program), "the killed web process is still there")
        check(indicator_on_screen(desktop), "the indicator left the screen")
        os.kill(indicator_process, signal.SIGKILL)
        wait_until("the line on the indicator's web process", lambda: ended(driver, INDICATOR), timeout=15)
        check(indicator_on_screen(desktop), "the indicator left the screen")

        stop = wait_until("the stop in the page", lambda: report_of(driver, "stop"), timeout=AFTER_SECONDS + 15)
        stopped = time.time()
        check(stop["button"], f"no Stop button in the page that came back: {stop}")
        recorded = stop["seconds"]
        check(stopped - pressed - 3 <= recorded <= stopped - pressed + 1,
              f"the clock shows {recorded} s, {stopped - pressed:.1f} s after the start")
        wait_until("the indicator to close", lambda: not indicator_on_screen(desktop), timeout=15)
        tone.check_playing()
        tone.stop()

        notes = wait_until("the note row", lambda: backend.control("tables/notes"), timeout=60)
        check(len(notes) == 1 and notes[0]["user_id"] == user["id"], f"notes {notes}")
        audio = backend.control("tables/audio_files")
        check(len(audio) == 1 and audio[0]["id"] == notes[0]["audio_file_id"], f"audio files {audio}, notes {notes}")
        stored = backend.stored_object("audio", audio[0]["storage_path"])
        # The whole recording: the time before the kill, while the page came back, and after.
        check_holds_tone(stored, desktop.root, recorded - 1, recorded + 2,
                         f"the note's audio after {recorded} s on the clock")


if __name__ == "__main__":
    harness.main({"web_process_ends": lambda binary: web_process_ends(binary, sys.argv[3])})
