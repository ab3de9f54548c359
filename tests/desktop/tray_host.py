"""Starts the stand-in tray host and reads or clicks an item's menu over D-Bus."""
import os
import select
import subprocess
import sys
import time

from gi.repository import Gio, GLib

from harness import Failure


class Host:
    def __init__(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tray_watcher.py")
        self.proc = subprocess.Popen([sys.executable, script], stdout=subprocess.PIPE, text=True, bufsize=1)
        self.items = []
        if self._read_line(10) != "READY":
            self.stop()
            raise Failure("the tray host did not start")

    def _read_line(self, timeout):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        return self.proc.stdout.readline().strip() if ready else ""

    def wait_item(self, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            line = self._read_line(max(0.1, deadline - time.time()))
            if line.startswith("ITEM "):
                _, bus_name, path = line.split(" ", 2)
                return bus_name, path
        raise Failure("no tray item registered")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(5)


def start():
    return Host()


def _bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def item_property(item, name):
    bus_name, path = item
    reply = _bus().call_sync(bus_name, path, "org.freedesktop.DBus.Properties", "Get",
                             GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)), None,
                             Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def _menu_path(item):
    return item_property(item, "Menu")


def menu_layout(item, timeout=10):
    """The top-level entries: [{"id", "label"}], separators labelled "-"."""
    bus_name, _ = item
    menu = _menu_path(item)
    deadline = time.time() + timeout
    while True:
        reply = _bus().call_sync(bus_name, menu, "com.canonical.dbusmenu", "GetLayout",
                                 GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000, None)
        _, (_, _, children) = reply.unpack()
        entries = []
        for child in children:
            child_id, props, _ = child
            if props.get("visible", True) is False:
                continue
            label = "-" if props.get("type") == "separator" else props.get("label", "")
            entries.append({"id": child_id, "label": label})
        if entries or time.time() > deadline:
            return entries
        time.sleep(0.2)


def click(item, entry_id):
    bus_name, _ = item
    _bus().call_sync(bus_name, _menu_path(item), "com.canonical.dbusmenu", "Event",
                     GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), 0)), None,
                     Gio.DBusCallFlags.NONE, 5000, None)


def _luminance(r, g, b):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(first, second):
    """The contrast ratio of two (r, g, b) colours, 1 to 21."""
    light, dark = sorted((_luminance(*first), _luminance(*second)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def _theme(theme_path):
    """An icon theme as GTK panels search it: the item's theme folder beside the system's themes."""
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk
    theme = Gtk.IconTheme.new()
    theme.set_search_path([theme_path, "/usr/share/icons"])
    return theme, Gtk.IconLookupFlags


def _opaque_colours(pixbuf):
    pixels, step = pixbuf.get_pixels(), pixbuf.get_n_channels()
    if step != 4:
        raise Failure(f"an icon without transparency ({step} channels)")
    return [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), step) if pixels[i + 3] >= 192]


def symbolic_glyph(theme_path, name, foreground, size=22):
    """The colours of the opaque pixels of the icon as a panel draws it in its foreground
    colour. None when the name is not found or is not a symbolic icon."""
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk
    theme, _ = _theme(theme_path)
    info = theme.lookup_icon(name, size, 0)
    if info is None or not info.is_symbolic():
        return None
    colour = Gdk.RGBA()
    colour.parse(foreground)
    pixbuf, _ = info.load_symbolic(colour, None, None, None)
    return _opaque_colours(pixbuf)


def regular_icon(theme_path, name, size=22):
    """The file and the colours of the opaque pixels of the icon as a panel that cannot tint
    looks it up (as a regular icon) and draws it. None when no regular icon is found."""
    theme, flags = _theme(theme_path)
    info = theme.lookup_icon(name, size, flags.FORCE_REGULAR)
    if info is None or info.is_symbolic():
        return None
    return info.get_filename(), _opaque_colours(info.load_icon())
