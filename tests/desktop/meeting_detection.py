"""The meeting detector in the real program: with a process running under a
meeting application's name, a program that records from the default
microphone makes every listening window hear "nemba:meeting:started"; when it
stops recording, "nemba:meeting:ended" follows.

Runs inside tests/sound/pulse_fixture.sh run (its default source stands in
for the microphone). The detector polls every 5 seconds and wants the
microphone idle on one tick, then busy on two in a row, so this takes about
25 seconds.
"""
import contextlib
import re

import harness
from desktop_test import page
from harness import Desktop, MicrophoneInUse, NamedProcess, check

PAGE = r"""
if (ipc.label !== "main") return;
for (const [name, step] of [["nemba:meeting:started", "started"], ["nemba:meeting:ended", "ended"]]) {
  if (!ipc.listeners.has(name)) ipc.listeners.set(name, new Set());
  ipc.listeners.get(name).add((payload) => report(step, {payload}));
  await ipc.invoke("plugin:event|listen", {event: name});
}
report("listening", {});
"""


def meeting_detection(binary):
    with contextlib.ExitStack() as started:
        desktop = Desktop(binary)
        started.callback(desktop.close)
        harness.use_pulse_fixture(desktop)
        desktop.env["NEMBA_DETECTOR_TRACE"] = "1"
        desktop.page_script(page(PAGE))
        program = desktop.launch()
        program.wait_report("listening")
        program.wait_line(r"^\[MeetingDetector\] starting \(poll 5s, mic probe initial = Some\(false\)\)$")
        # The first tick sees the microphone idle.
        program.wait_line(r"^\[MeetingDetector\] tick — .*\(prev=false, first=true\) mic_active=false ")

        zoom = NamedProcess(desktop.bin, "zoom.us")
        started.callback(zoom.stop)
        microphone = MicrophoneInUse(desktop.env)
        started.callback(microphone.stop)
        report = program.wait_report("started", timeout=30)
        check(report["payload"] == {"app": "Zoom", "source": "both"}, report)
        line = program.wait_line(r"^\[MeetingDetector\] meeting started")
        check(re.fullmatch(r"\[MeetingDetector\] meeting started — app=Some\(\"Zoom\"\), helper=None, "
                           r"mic=Some\(true\), browser=(true|false), dictation=None, recording=false", line), line)

        microphone.stop()
        report = program.wait_report("ended", timeout=30)
        check(report["payload"] == {"reason": "mic-released"}, report)
        program.wait_line(r"^\[MeetingDetector\] meeting ended — reason=mic-released, app=Some\(\"Zoom\"\), "
                          r"helper=None, mic=Some\(false\)$")


if __name__ == "__main__":
    harness.main({"meeting_detection": meeting_detection})
