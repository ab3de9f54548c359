#!/bin/sh
# Without a display the application cannot be built: one line on standard
# error and the start-up failure status 101, never GTK's own exit.
program="$1"
home=$(mktemp -d)
out=$(env -u DISPLAY -u WAYLAND_DISPLAY GDK_BACKEND=x11 HOME="$home" XDG_RUNTIME_DIR="$home" \
  DBUS_SESSION_BUS_ADDRESS=disabled: "$program" 2>&1 >/dev/null)
status=$?
rm -rf "$home"
echo "status $status: $out"
[ "$status" -eq 101 ] && echo "$out" | grep -q "cannot open display"
