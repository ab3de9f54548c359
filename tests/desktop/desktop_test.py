"""End-to-end checks of the desktop program: placement, close and reopen,
commands from the served page, events, deep links, storage, exit and restart,
and the tray menu over D-Bus."""
import hashlib
import json
import os
import subprocess
import time

import harness
from harness import Desktop, check, send_delete_window
import tray_host
from webdriver_client import WebDriver


class NotificationDaemon:
    """python3-dbusmock's notification daemon on the session bus, logging every call."""

    def __init__(self):
        import tempfile
        self.log_path = tempfile.mktemp(prefix="nemba-notifications-")
        self.proc = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--session", "-t", "notification_daemon",
                                      "-l", self.log_path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 15
        while time.time() < deadline:
            probe = subprocess.run(["gdbus", "introspect", "--session", "--dest", "org.freedesktop.Notifications",
                                    "--object-path", "/org/freedesktop/Notifications"], capture_output=True)
            if probe.returncode == 0:
                return
            check(self.proc.poll() is None, "the notification daemon ended")
            time.sleep(0.2)
        self.stop()
        raise harness.Failure("the notification daemon did not start")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(5)
        if os.path.exists(self.log_path):
            os.unlink(self.log_path)


# Helpers shared by every page script: report(step, data) and attempt(command, args).
PAGE_PRELUDE = r"""
const ipc = window.__NEMBA_IPC__;
const report = (step, data) => console.log("NEMBA-TEST " + JSON.stringify(Object.assign({step}, data)));
const attempt = async (command, args) => {
  try { const ok = await ipc.invoke(command, args); return {ok: ok === undefined ? null : ok}; }
  catch (e) { return {err: String(e)}; }
};
const sha256 = async (buffer) => [...new Uint8Array(await crypto.subtle.digest("SHA-256", buffer))]
  .map((b) => b.toString(16).padStart(2, "0")).join("");
"""


def page(body):
    return ("(async () => {\n" + PAGE_PRELUDE + body + "\n})().catch((e) => "
            "console.log('NEMBA-TEST ' + JSON.stringify({step: 'script-error', error: String(e)})));")


def web_dist(binary):
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(binary))), "web-dist")


def placement(binary):
    desktop = Desktop(binary)
    try:
        program = desktop.launch()
        line = program.wait_line(r"^\[Window\]")
        check(line == "[Window] Positioned at (974, 40), size 450×820 (screen 1440×900, scale 2)", line)
        wid = desktop.main_window()
        deadline = time.time() + 10
        while desktop.geometry(wid)["height"] != 1640 and time.time() < deadline:
            time.sleep(0.1)
        g = desktop.geometry(wid)
        check((g["x"], g["y"], g["width"], g["height"]) == (1948, 80, 900, 1640), f"geometry {g}")
        # No tray host runs here: the tray icon is still built.
        program._pump(0.5)
        check(not any(line.startswith("[Tray]") for line in program.stderr), program.stderr)
        # The scheme handler was registered for this user.
        entry = os.path.join(desktop.env["XDG_DATA_HOME"], "applications", "com.quietbrookstudio.nemba.desktop")
        deadline = time.time() + 10
        mimeapps = os.path.join(desktop.env["XDG_CONFIG_HOME"], "mimeapps.list")
        while not os.path.exists(mimeapps) and time.time() < deadline:
            time.sleep(0.2)
        with open(entry) as f:
            text = f.read()
        check("MimeType=x-scheme-handler/nemba;" in text and os.path.realpath(binary) in text, text)
        query = desktop.x11("xdg-mime", "query", "default", "x-scheme-handler/nemba")
        check(query.stdout.strip() == "com.quietbrookstudio.nemba.desktop", f"xdg-mime: {query.stdout} {query.stderr}")
        # The desktop shows the program as "Nemba": the window's title and class, which the entry
        # names, and the entry's icon, found in the user's icon theme.
        props = desktop.x11("xprop", "-id", str(wid), "WM_CLASS", "_NET_WM_NAME").stdout
        check('WM_CLASS(STRING) = "nemba", "Nemba"' in props and '_NET_WM_NAME(UTF8_STRING) = "Nemba"' in props, props)
        fields = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
        check(fields["Name"] == "Nemba" and fields["StartupWMClass"] == "Nemba", fields)
        check(fields["Icon"] == "com.quietbrookstudio.nemba", fields)
        user_icons = os.path.join(desktop.env["XDG_DATA_HOME"], "icons")
        for size in (32, 48, 256):
            found = theme_icon(user_icons, fields["Icon"], size)
            check(found is not None and found.startswith(user_icons + "/hicolor/"), f"{size}: {found}")
    finally:
        desktop.close()


def theme_icon(user_icons, name, size):
    """The file a desktop shows for an icon name, looked up as GTK does in the user's and the system's themes."""
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk
    theme = Gtk.IconTheme.new()
    theme.set_search_path([user_icons, "/usr/share/icons"])
    info = theme.lookup_icon(name, size, 0)
    return info.get_filename() if info is not None else None


def close_main(desktop, wid):
    """A window manager's close request on the main window, which then hides."""
    send_delete_window(desktop.env["DISPLAY"], wid)
    desktop.wait_state(wid, "IsUnMapped")


def close_and_reopen(binary):
    desktop = Desktop(binary)
    try:
        program = desktop.launch()
        wid = desktop.main_window()
        program.wait_line(r"^\[Window\]")
        close_main(desktop, wid)
        time.sleep(0.5)
        check(program.proc.poll() is None, "closing the main window ended the program")
        second = desktop.launch()
        check(second.wait_exit() == 0, f"second launch ended with {second.proc.returncode}")
        desktop.wait_state(wid, "IsViewable")
        check(program.proc.poll() is None, "the first instance ended")
    finally:
        desktop.close()


COMMANDS_PAGE = r"""
if (ipc.label !== "main") {
  report("window:" + ipc.label, await attempt("plugin:window|set_always_on_top", {label: ipc.label, value: true}));
  report("updater:" + ipc.label, await attempt("plugin:updater|check"));
  return;
}
report("version", await attempt("plugin:app|version"));
report("identifier", await attempt("plugin:app|identifier"));
// This build has no update signing key: the program's own plug-in says it checks nothing.
report("update-check", await attempt("plugin:updater|check"));
report("unknown", await attempt("no_such_command", {}));
report("case", await attempt("Plugin:app|version", {}));
report("not-granted", await attempt("plugin:window|set_title", {label: "main", title: "x"}));
report("file-url", await attempt("plugin:opener|open_url", {url: "file:///etc/passwd"}));
report("https-url", await attempt("plugin:opener|open_url", {url: "https://example.com/opened"}));
report("reveal", await attempt("plugin:opener|reveal_item_in_dir", {path: REVEAL_PATH}));
report("reveal-missing", await attempt("plugin:opener|reveal_item_in_dir", {path: MISSING_RECORDING}));
report("reveal-folder", await attempt("plugin:opener|reveal_item_in_dir", {path: RECORDINGS_FOLDER}));
for (const [name, path] of Object.entries(OUTSIDE_PATHS)) {
  report("reveal-" + name, await attempt("plugin:opener|reveal_item_in_dir", {path}));
}
report("visible", await attempt("plugin:window|is_visible", {label: "main"}));
report("scale", await attempt("plugin:window|scale_factor", {label: "main"}));
report("monitor", await attempt("plugin:window|current_monitor", {label: "main"}));
report("size", await attempt("plugin:window|outer_size", {label: "main"}));
report("notification", await attempt("plugin:notification|is_permission_granted", {}));
report("notify", await attempt("plugin:notification|notify", {options: {title: "Hello from Nemba", body: "World"}}));
const chunk = await ipc.invoke("read_recording_file_chunk", {path: "/etc/passwd", offset: 0, length: 16});
report("bytes", {buffer: chunk instanceof ArrayBuffer, length: chunk.byteLength});
report("raw-body", await attempt("recording_file_size", new Uint8Array([1, 2, 3])));
report("program-command", await attempt("recordings_dir_path", {}));
report("worker-command", await attempt("compress_recording_file_opus", {path: "/nonexistent/nemba_recording_1.wav"}));
await ipc.invoke("plugin:window|set_size", {label: "main", value: {type: "Logical", width: 100, height: 100}});
await new Promise((r) => setTimeout(r, 300));
report("min-size", await attempt("plugin:window|outer_size", {label: "main"}));
await ipc.invoke("plugin:window|set_size", {label: "main", value: {type: "Physical", width: 900, height: 1640}});

const heard = [];
ipc.listeners.set("nemba:test:ping", new Set([(p) => heard.push(p)]));
await ipc.invoke("plugin:event|listen", {event: "nemba:test:ping"});
await ipc.invoke("plugin:event|emit", {event: "nemba:test:ping", payload: {n: 1, text: "</script>\u2028"}});
await ipc.invoke("plugin:event|emit_to", {target: "meeting-toast-1", event: "nemba:test:ping", payload: 2});
await new Promise((r) => setTimeout(r, 300));
report("heard", {payloads: heard});

const moves = [];
ipc.listeners.set("nemba://window-moved", new Set([(p) => moves.push(p)]));
await ipc.invoke("plugin:event|listen", {event: "nemba://window-moved"});
await ipc.invoke("plugin:window|set_position", {label: "main", value: {type: "Physical", x: 100, y: 200}});
await new Promise((r) => setTimeout(r, 500));
report("moved", {moves, position: await attempt("plugin:window|outer_position", {label: "main"})});

const assets = {};
for (const path of ASSET_PATHS) {
  const response = await fetch(path);
  assets[path] = await sha256(await response.arrayBuffer());
}
report("assets", {assets});
const index = await fetch("/index.html");
report("csp", {policy: index.headers.get("Content-Security-Policy")});
report("route", {same: (await (await fetch("/notes/12")).text()) === (await (await fetch("/index.html")).text())});

ipc.listeners.set("deep-link://new-url", new Set([async (urls) => {
  report("deep-link", {urls, current: await attempt("plugin:deep-link|get_current", {})});
}]));
await ipc.invoke("plugin:event|listen", {event: "deep-link://new-url"});

report("windows", await attempt("plugin:webview|create_webview_window",
  {options: {label: "meeting-toast-1", url: "index.html?nemba-window=toast", width: 300, height: 120,
             transparent: true, decorations: false, alwaysOnTop: true, skipTaskbar: true, focus: false}}));
await attempt("plugin:webview|create_webview_window",
  {options: {label: "settings", url: "index.html", width: 300, height: 200}});
report("external-window", await attempt("plugin:webview|create_webview_window",
  {options: {label: "web", url: "https://example.com"}}));
report("all", await attempt("plugin:window|get_all_windows", {}));
await attempt("plugin:webview|create_webview_window",
  {options: {label: "recording-indicator", url: "index.html?nemba-window=indicator", width: 200, height: 50}});
await attempt("plugin:window|close", {label: "recording-indicator"});
await new Promise((r) => setTimeout(r, 300));
report("after-close", await attempt("plugin:window|get_all_windows", {}));

// A hidden window keeps its timers at full speed.
await ipc.invoke("plugin:window|hide", {label: "main"});
await new Promise((r) => setTimeout(r, 1000));
let ticks = 0;
const timer = setInterval(() => ticks++, 10);
await new Promise((r) => setTimeout(r, 1500));
clearInterval(timer);
report("hidden-ticks", {ticks, visible: await attempt("plugin:window|is_visible", {label: "main"})});
await ipc.invoke("plugin:window|show", {label: "main"});

location.href = "file:///etc/passwd";
await new Promise((r) => setTimeout(r, 500));
report("after-file-navigation", {href: location.href});

location.href = "https://example.com/away";
await new Promise((r) => setTimeout(r, 800));
report("after-navigation", {href: location.href});

const link = document.createElement("a");
link.href = "https://example.com/clicked";
link.target = "_blank";
link.textContent = "out";
link.style.cssText = "position:fixed;inset:0;z-index:2147483647;display:block;background:#fff";
document.body.appendChild(link);
report("link-ready", {});
"""


def commands(binary):
    notifications = NotificationDaemon()
    desktop = Desktop(binary)
    try:
        dist = web_dist(binary)
        expected = {}
        for folder, _, files in os.walk(dist):
            for name in files:
                full = os.path.join(folder, name)
                with open(full, "rb") as f:
                    expected["/" + os.path.relpath(full, dist)] = hashlib.sha256(f.read()).hexdigest()
        check("/index.html" in expected, f"no web build at {dist}")
        # The opener shows a recording or the recordings folder, as "reveal_in_finder" does, and nothing else.
        recordings = os.path.join(desktop.env["XDG_DATA_HOME"], "com.quietbrookstudio.nemba", "recordings")
        os.makedirs(recordings)
        reveal = os.path.join(recordings, "nemba_recording_1.wav")
        notes = os.path.join(desktop.home, "notes.txt")
        outside_link = os.path.join(recordings, "nemba_recording_2.wav")
        for path in (reveal, notes):
            with open(path, "w") as f:
                f.write("x")
        os.symlink(notes, outside_link)
        outside_hard_link = os.path.join(recordings, "nemba_recording_4.wav")
        os.link(notes, outside_hard_link)
        outside = {"notes": notes, "passwd": "/etc/passwd", "symlink": outside_link, "hard-link": outside_hard_link}
        script = COMMANDS_PAGE.replace("ASSET_PATHS", json.dumps(sorted(expected)))
        for name, value in (("REVEAL_PATH", reveal), ("MISSING_RECORDING", reveal.replace("_1.", "_3.")),
                            ("RECORDINGS_FOLDER", recordings), ("OUTSIDE_PATHS", outside)):
            script = script.replace(name, json.dumps(value))
        desktop.page_script(page(script))
        program = desktop.launch()

        def answer(step):
            return program.wait_report(step)

        check(answer("version") == {"step": "version", "ok": "0.1.8"}, answer("version"))
        check(answer("identifier")["ok"] == "com.quietbrookstudio.nemba", answer("identifier"))
        not_configured = "Updates are not configured: this build has no update signing key"
        check(answer("update-check") == {"step": "update-check", "err": not_configured}, answer("update-check"))
        check(answer("unknown")["err"] == "Command no_such_command not found", answer("unknown"))
        check(answer("case")["err"] == "Command Plugin:app|version not found", answer("case"))
        check(answer("not-granted")["err"] == "Command plugin:window|set_title not allowed by ACL",
              answer("not-granted"))
        check(answer("file-url")["err"] == "Not allowed to open url file:///etc/passwd", answer("file-url"))
        check(answer("https-url") == {"step": "https-url", "ok": None}, answer("https-url"))
        check(answer("reveal")["ok"] is None, answer("reveal"))
        check(answer("reveal-missing")["err"] == "No such file or directory (os error 2)", answer("reveal-missing"))
        check(answer("reveal-folder")["ok"] is None, answer("reveal-folder"))
        for name in outside:
            refused = answer("reveal-" + name)
            check(refused.get("err", "").startswith("not a recording file ("), refused)
        check(answer("visible")["ok"] is True, answer("visible"))
        check(answer("scale")["ok"] == 2, answer("scale"))
        monitor = answer("monitor")["ok"]
        check(monitor["size"] == {"width": 2880, "height": 1800} and monitor["scaleFactor"] == 2, monitor)
        check(answer("notification")["ok"] is True, answer("notification"))
        check(answer("notify")["ok"] is None, answer("notify"))
        check(answer("bytes") == {"step": "bytes", "buffer": True, "length": 0}, answer("bytes"))
        check("used a bytes payload" in answer("raw-body")["err"], answer("raw-body"))
        check(isinstance(answer("worker-command").get("err"), str) and answer("worker-command")["err"],
              answer("worker-command"))
        check(answer("min-size")["ok"] == {"width": 640, "height": 800}, answer("min-size"))
        data_dir = os.path.join(desktop.env["XDG_DATA_HOME"], "com.quietbrookstudio.nemba")
        check(answer("program-command")["ok"].startswith(data_dir), answer("program-command"))
        with open(notifications.log_path) as f:
            check("Hello from Nemba" in f.read(), "the notification did not reach the notification daemon")
        check(answer("heard")["payloads"] == [{"n": 1, "text": "</script>\u2028"}], answer("heard"))
        moved = answer("moved")
        check(moved["moves"][-1:] == [{"label": "main", "position": {"x": 100, "y": 200}}]
              and moved["position"] == {"ok": {"x": 100, "y": 200}}, moved)
        check(answer("assets")["assets"] == expected, f"served bytes differ: {answer('assets')} vs {expected}")
        policy = answer("csp")["policy"] or ""
        check("script-src 'self';" in policy and "connect-src 'self' http://127.0.0.1:*" in policy, policy)
        check(answer("route")["same"] is True, answer("route"))
        check(answer("windows")["ok"] is None, answer("windows"))
        check("err" in answer("external-window"), answer("external-window"))
        check(answer("all")["ok"] == ["main", "meeting-toast-1", "settings"], answer("all"))
        check(answer("after-close")["ok"] == ["main", "meeting-toast-1", "settings"], answer("after-close"))
        hidden = answer("hidden-ticks")
        check(hidden["visible"] == {"ok": False} and hidden["ticks"] > 60, hidden)
        check(answer("after-file-navigation")["href"].startswith("nemba-app://localhost/"),
              answer("after-file-navigation"))
        check(answer("window:meeting-toast-1") == {"step": "window:meeting-toast-1", "ok": None},
              answer("window:meeting-toast-1"))
        check(answer("window:settings")["err"] == "Command plugin:window|set_always_on_top not allowed by ACL",
              answer("window:settings"))
        check(answer("updater:meeting-toast-1") == {"step": "updater:meeting-toast-1", "err": not_configured},
              answer("updater:meeting-toast-1"))
        check(answer("updater:settings")["err"] == "Command plugin:updater|check not allowed by ACL",
              answer("updater:settings"))
        check(answer("after-navigation")["href"].startswith("nemba-app://localhost/"), answer("after-navigation"))

        second = desktop.launch("nemba://auth/callback?code=1")
        check(second.wait_exit() == 0, "second launch with an address failed")
        link = answer("deep-link")
        check(link["urls"] == ["nemba://auth/callback?code=1"] and link["current"] == {"ok": link["urls"]}, link)

        answer("link-ready")
        wid = desktop.main_window()
        desktop.x11("xdotool", "mousemove", "--window", str(wid), "200", "400", "click", "1")
        deadline = time.time() + 10
        while "https://example.com/clicked" not in desktop.opened_urls() and time.time() < deadline:
            time.sleep(0.2)
        # The system handler runs detached, so the order of the first three is not fixed. The revealed
        # recording and the revealed folder both open the recordings folder; a refused path opens nothing.
        wanted = ["https://example.com/opened", "file://" + recordings, "file://" + recordings,
                  "https://example.com/clicked"]
        check(sorted(desktop.opened_urls()) == sorted(wanted), f"opened: {desktop.opened_urls()}")
        check(program.proc.poll() is None, "the program ended")
    finally:
        desktop.close()
        notifications.stop()


STORAGE_PAGE = r"""
if (ipc.label !== "main") return;
const runs = Number(localStorage.getItem("nemba_test_runs") || "0") + 1;
localStorage.setItem("nemba_test_runs", String(runs));
report("run", {runs});
if (runs === 1) await attempt("plugin:process|exit", {code: 3});
if (runs === 2) await attempt("plugin:process|restart", {});
if (runs === 3) await attempt("plugin:process|exit", {code: 5});
"""


def storage_exit_restart(binary):
    desktop = Desktop(binary)
    try:
        desktop.page_script(page(STORAGE_PAGE))
        first = desktop.launch()
        check(first.wait_exit(30) == 3, f"exit code {first.proc.returncode}")
        second = desktop.launch()
        # The restart starts the program again in the same process; the page then counts the third run.
        check(second.wait_exit(40) == 5, f"exit code {second.proc.returncode}, reports {second.reports()}")
        check([r["runs"] for r in second.reports() if r["step"] == "run"] == [2, 3], second.reports())
    finally:
        desktop.close()


# A light and a dark panel: its background, and the colour it tints symbolic icons with.
PANELS = {"light": ((246, 245, 244), (46, 52, 54)), "dark": ((36, 36, 36), (255, 255, 255))}


def check_tray_icon(item):
    """What the item exports lets a light and a dark panel show it: a symbolic icon, found in
    the theme folder the item names, that the panel draws in its own colour; and, for panels
    that cannot tint and look the name up as a regular icon, a full-colour one from the same
    folder that stands out on either."""
    name = tray_host.item_property(item, "IconName")
    theme = tray_host.item_property(item, "IconThemePath")
    check(name.endswith("-symbolic"), name)
    check(os.path.isfile(os.path.join(theme, "hicolor", "scalable", "apps", name + ".svg")), f"{name} in {theme}")
    for panel, (background, foreground) in PANELS.items():
        glyph = tray_host.symbolic_glyph(theme, name, "#%02x%02x%02x" % foreground)
        check(glyph is not None and len(glyph) >= 40, f"the {panel} panel finds no glyph: {glyph}")
        check(all(max(abs(a - b) for a, b in zip(c, foreground)) <= 2 for c in glyph),
              f"the {panel} panel's glyph is not in its colour: {set(glyph)}")
        check(tray_host.contrast(foreground, background) >= 4.5, panel)
    for size in (22, 40):  # a size one of its PNGs has, and one only its SVG covers
        regular = tray_host.regular_icon(theme, name, size)
        check(regular is not None and regular[0].startswith(theme + "/hicolor/"), f"{size}: {regular and regular[0]}")
        colours = regular[1]
        for panel, (background, _) in PANELS.items():
            standing_out = [c for c in colours if tray_host.contrast(c, background) >= 3]
            check(len(standing_out) >= max(8, len(colours) // 10),
                  f"the {size}-pixel full-colour icon hardly shows on the {panel} panel")


def tray(binary):
    host = tray_host.start()
    desktop = Desktop(binary)
    try:
        program = desktop.launch()
        item = host.wait_item(20)
        check(tray_host.item_property(item, "Id") == "nemba-tray", tray_host.item_property(item, "Id"))
        check(tray_host.item_property(item, "Title") == "Nemba", tray_host.item_property(item, "Title"))
        check_tray_icon(item)
        layout = tray_host.menu_layout(item)
        labels = [entry["label"] for entry in layout]
        check(labels == ["Open Nemba", "Start Quick Note", "Settings…", "-", "Quit Nemba"], layout)
        ids = {entry["label"]: entry["id"] for entry in layout}
        wid = desktop.main_window()
        close_main(desktop, wid)
        tray_host.click(item, ids["Open Nemba"])
        desktop.wait_state(wid, "IsViewable")
        quit_id = ids["Quit Nemba"]
        tray_host.click(item, quit_id)
        check(program.wait_exit(20) == 0, f"exit code {program.proc.returncode}")
    finally:
        desktop.close()
        host.stop()


def webdriver(binary):
    """WebKitWebDriver starts the program and drives its main page."""
    desktop = Desktop(binary)
    driver = None
    try:
        driver = WebDriver(desktop)
        session = driver.session(binary)
        check(session.capabilities["browserName"] == "nemba", session.capabilities)
        where = session.run("return [window.__NEMBA_IPC__.label, location.href]")
        check(where == ["main", "nemba-app://localhost/index.html"], where)
        version = session.run_async(
            "const done = arguments[0]; window.__NEMBA_IPC__.invoke('plugin:app|version').then(done, done);")
        check(version == "0.1.8", version)
        session.delete()
    finally:
        if driver is not None:
            driver.stop()
        desktop.close()


if __name__ == "__main__":
    harness.main({
        "placement": placement,
        "close_and_reopen": close_and_reopen,
        "commands": commands,
        "storage_exit_restart": storage_exit_restart,
        "tray": tray,
        "webdriver": webdriver,
    })
