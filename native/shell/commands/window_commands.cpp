// plugin:window|…: each names its window by {label}, the caller's own when
// absent; commands that do the same thing share one handler.
#include <fmt/format.h>

#include "shell/commands/shell_command.h"

namespace nemba::shell {

// The label defaults to the caller's own window. A label that names no open window is an error,
// and so is a label optional_text rejects.
Result<std::shared_ptr<ShellWindow>> target_window(const ShellCall& c) {
  auto named = c.args.optional_text("label");
  if (!named) return fail(named.error());
  std::string label = named.value().value_or(c.call.window_label);
  auto window = c.shell.find_window(label);
  if (!window) return fail(fmt::format("window not found: {}", label));
  return window;
}

namespace {

// An operation of the window that answers nothing.
template <Result<void> (ShellWindow::*operation)()>
CommandAnswer window_operation(ShellCall& c) {
  // operation is a member pointer fixed at compile time, so each table row gets its own handler
  // without captures. answer_of turns the Result<void> into the command's answer.
  return with_window(c, [](ShellWindow& w) { return answer_of((w.*operation)()); });
}

// A yes/no reading of the window.
template <bool (*reading)(ShellWindow&)>
CommandAnswer window_reading(ShellCall& c) {
  // Same pattern with a free function, answered as JSON true or false.
  return with_window(c, [](ShellWindow& w) { return json_answer(reading(w)); });
}

// A window with no GdkWindow yet has its state read as empty. Minimized, fullscreen and
// always-on-top then all answer false.
GdkWindowState window_state(ShellWindow& w) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
  return surface != nullptr ? gdk_window_get_state(surface) : GdkWindowState(0);
}

// Maximized and focused are asked of GtkWindow, not read from the GDK state bits.
bool is_maximized(ShellWindow& w) { return gtk_window_is_maximized(w.gtk_window()) != FALSE; }
bool is_minimized(ShellWindow& w) { return (window_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0; }
bool is_fullscreen(ShellWindow& w) { return (window_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
bool is_always_on_top(ShellWindow& w) { return (window_state(w) & GDK_WINDOW_STATE_ABOVE) != 0; }
bool is_focused(ShellWindow& w) { return gtk_window_is_active(w.gtk_window()) != FALSE; }
bool is_decorated(ShellWindow& w) { return gtk_window_get_decorated(w.gtk_window()) != FALSE; }
bool is_resizable(ShellWindow& w) { return gtk_window_get_resizable(w.gtk_window()) != FALSE; }
// Enabled, closable, maximizable and minimizable: always.
bool always(ShellWindow&) { return true; }

// These turn a pair into the JSON shape the page expects: {x, y} or {width, height}.
Json position_json(const std::pair<std::int32_t, std::int32_t>& p) {
  return {{"x", p.first}, {"y", p.second}};
}
Json size_json(const std::pair<std::int32_t, std::int32_t>& p) {
  return {{"width", p.first}, {"height", p.second}};
}
// A missing monitor answers null rather than an error.
Json optional_monitor_json(const std::optional<MonitorInfo>& m) {
  return m ? monitor_json(*m) : Json(nullptr);
}

// The outer rectangle stands for the inner one too: the page fills the window.
CommandAnswer outer_position(ShellCall& c) {
  return with_window(c, [](ShellWindow& w) { return answer_of(w.outer_position(), position_json); });
}

CommandAnswer set_always_on_top(ShellCall& c) {
  auto value = c.args.boolean("value");
  // The value is checked before the window is looked up, so a bad value is reported even when the
  // window does not exist.
  if (!value) return fail(value.error());
  return with_window(c, [&](ShellWindow& w) { return answer_of(w.set_always_on_top(value.value())); });
}

// set_size and set_position: {value: {type: "Logical"|"Physical", …}}.
template <Result<void> (ShellWindow::*apply)(double, double)>
CommandAnswer set_pair(ShellCall& c, const char* first, const char* second, std::string_view command) {
  // logical_value needs the window's scale factor, so the raw value is parsed only once the window
  // is found. Its error is wrapped with the argument and command names.
  auto value = c.args.optional_value("value");
  if (!value) return fail(value.error());
  return with_window(c, [&](ShellWindow& w) {
    auto pair = logical_value(value.value(), first, second, w.scale_factor());
    // The explicit CommandAnswer gives both returns of the lambda one type, which return-type
    // deduction requires.
    if (!pair)
      return CommandAnswer(
          fail(fmt::format("invalid args `value` for command `{}`: {}", command, pair.error())));
    return answer_of((w.*apply)(pair.value().first, pair.value().second));
  });
}

CommandAnswer set_size(ShellCall& c) {
  // first and second are the keys read from value; the command name goes only into error texts.
  return set_pair<&ShellWindow::set_size_logical>(c, "width", "height", "set_size");
}

CommandAnswer set_position(ShellCall& c) {
  return set_pair<&ShellWindow::set_position_logical>(c, "x", "y", "set_position");
}

CommandAnswer is_visible(ShellCall& c) {
  return with_window(c, [](ShellWindow& w) { return answer_of(w.is_visible()); });
}

CommandAnswer scale_factor(ShellCall& c) {
  // Widened to double so the answer is a JSON float, for example 2.0 rather than 2.
  return with_window(c, [](ShellWindow& w) { return json_answer(double(w.scale_factor())); });
}

CommandAnswer current_monitor(ShellCall& c) {
  return with_window(c, [](ShellWindow& w) { return answer_of(w.current_monitor(), optional_monitor_json); });
}

CommandAnswer primary_monitor(ShellCall& c) {
  return json_answer(optional_monitor_json(c.shell.primary_monitor()));
}

CommandAnswer available_monitors(ShellCall& c) {
  Json list = Json::array();
  // Lists every monitor in the order monitors() gives; with none the answer is [].
  for (const auto& m : c.shell.monitors()) list.push_back(monitor_json(m));
  return json_answer(list);
}

CommandAnswer monitor_from_point(ShellCall& c) {
  auto x = c.args.number("x");
  if (!x) return fail(x.error());
  auto y = c.args.number("y");
  if (!y) return fail(y.error());
  // x and y must both be numbers; a point on no monitor answers null.
  return json_answer(optional_monitor_json(monitor_at(c.shell.monitors(), x.value(), y.value())));
}

// The pointer position in GDK coordinates is multiplied by the scale of the monitor under it. So
// (100, 50) on a scale-2 monitor answers (200, 100), and a point on no monitor counts as scale 1.
// No display or no pointer is an error.
CommandAnswer cursor_position(ShellCall&) {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = display ? gdk_seat_get_pointer(gdk_display_get_default_seat(display)) : nullptr;
  if (pointer == nullptr) return fail("no pointer");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return json_answer({{"x", x * scale}, {"y", y * scale}});
}

CommandAnswer title(ShellCall& c) {
  return with_window(c, [](ShellWindow& w) {
    const char* text = gtk_window_get_title(w.gtk_window());
    // A window without a title answers the empty string, not null.
    return json_answer(text != nullptr ? text : "");
  });
}

// Reads only GTK's prefer-dark setting, so every window gets the same answer.
CommandAnswer theme(ShellCall&) {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return json_answer(dark ? "dark" : "light");
}

// The order must match the window list in shell_command_names.h. inner_position and inner_size
// reuse the outer handlers, and internal_toggle_maximize shares toggle_maximize's handler.
constexpr ShellCommand rows[] = {
    {"show", window_operation<&ShellWindow::show>},
    {"hide", window_operation<&ShellWindow::hide>},
    {"close", window_operation<&ShellWindow::close>},
    {"minimize", window_operation<&ShellWindow::minimize>},
    {"unminimize", window_operation<&ShellWindow::unminimize>},
    {"toggle_maximize", window_operation<&ShellWindow::toggle_maximize>},
    {"internal_toggle_maximize", window_operation<&ShellWindow::toggle_maximize>},
    {"set_focus", window_operation<&ShellWindow::set_focus>},
    {"start_dragging", window_operation<&ShellWindow::start_dragging>},
    {"set_always_on_top", set_always_on_top},
    {"set_size", set_size},
    {"set_position", set_position},
    {"is_visible", is_visible},
    {"scale_factor", scale_factor},
    {"outer_position", outer_position},
    {"inner_position", outer_position},
    {"outer_size", outer_size},
    {"inner_size", outer_size},
    {"current_monitor", current_monitor},
    {"primary_monitor", primary_monitor},
    {"available_monitors", available_monitors},
    {"monitor_from_point", monitor_from_point},
    {"cursor_position", cursor_position},
    {"get_all_windows", window_labels},
    {"title", title},
    {"theme", theme},
    {"is_maximized", window_reading<is_maximized>},
    {"is_minimized", window_reading<is_minimized>},
    {"is_fullscreen", window_reading<is_fullscreen>},
    {"is_always_on_top", window_reading<is_always_on_top>},
    {"is_focused", window_reading<is_focused>},
    {"is_decorated", window_reading<is_decorated>},
    {"is_resizable", window_reading<is_resizable>},
    {"is_enabled", window_reading<always>},
    {"is_closable", window_reading<always>},
    {"is_maximizable", window_reading<always>},
    {"is_minimizable", window_reading<always>},
};

}  // namespace

// This sits outside the anonymous namespace because the webview table uses it too, as
// webview_size.
CommandAnswer outer_size(ShellCall& c) {
  return with_window(c, [](ShellWindow& w) { return answer_of(w.outer_size(), size_json); });
}

// Shared with the webview namespace as get_all_webviews.
CommandAnswer window_labels(ShellCall& c) { return json_answer(c.shell.window_labels()); }

const ShellTable window_table{"window", rows};

}  // namespace nemba::shell
