"""Renders the PNG icons from the SVGs beside this file (run by hand after an SVG changes):
the tray's full-colour image and the application icon at the sizes the desktop looks for."""
import os

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
APP_SVG = os.path.join(HERE, "..", "..", "web", "public", "nemba.svg")


def render(svg, size, png):
    GdkPixbuf.Pixbuf.new_from_file_at_size(svg, size, size).savev(os.path.join(HERE, png), "png", [], [])


render(os.path.join(HERE, "tray-colour.svg"), 88, "tray.png")
for size in (32, 48, 128, 256):
    render(APP_SVG, size, f"app-{size}.png")
