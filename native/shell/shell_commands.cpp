// The shell's own commands: windows, web views, events, application facts and
// the plug-ins (opener, deep links, notifications, process). Each runs on the
// main loop and answers before it returns; each takes its arguments through
// CommandArgs.
#include <libnotify/notify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "config/acl.h"
#include "lib/command_args.h"
#include "lib/command_router.h"
#include "lib/gobject_ref.h"
#include "lib/os_error.h"
#include "lib/reveal_in_file_manager.h"
#include "shell/gtk_shell.h"
#include "shell/shell_commands.h"

namespace nemba::shell {

namespace {

struct Call {
  GtkShell& shell;
  const CommandCall& call;
  CommandArgs args;  // named by the part after "|"
};

using Handler = CommandAnswer (*)(Call&);
using HandlerTable = std::map<std::string_view, Handler>;

CommandAnswer null_answer() { return json_answer(nullptr); }

// The window a window command names ({label}); the caller's own window when absent.
Result<std::shared_ptr<ShellWindow>> target_window(const Call& c) {
  auto named = c.args.optional_text("label");
  if (!named) return fail(named.error());
  std::string label = named.value().value_or(c.call.window_label);
  auto window = c.shell.find_window(label);
  if (!window) return fail(fmt::format("window not found: {}", label));
  return window;
}

template <class F>
CommandAnswer with_window(Call& c, F&& act) {
  auto window = target_window(c);
  if (!window) return fail(window.error());
  return act(*window.value());
}

// --- window ---

// An operation of the window that answers nothing.
template <Result<void> (ShellWindow::*operation)()>
CommandAnswer window_operation(Call& c) {
  return with_window(c, [](ShellWindow& w) { return answer_of((w.*operation)()); });
}

// A yes/no reading of the window.
template <bool (*reading)(ShellWindow&)>
CommandAnswer window_reading(Call& c) {
  return with_window(c, [](ShellWindow& w) { return json_answer(reading(w)); });
}

GdkWindowState window_state(ShellWindow& w) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
  return surface != nullptr ? gdk_window_get_state(surface) : GdkWindowState(0);
}

bool is_maximized(ShellWindow& w) { return gtk_window_is_maximized(w.gtk_window()) != FALSE; }
bool is_minimized(ShellWindow& w) { return (window_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0; }
bool is_fullscreen(ShellWindow& w) { return (window_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
bool is_always_on_top(ShellWindow& w) { return (window_state(w) & GDK_WINDOW_STATE_ABOVE) != 0; }
bool is_focused(ShellWindow& w) { return gtk_window_is_active(w.gtk_window()) != FALSE; }
bool is_decorated(ShellWindow& w) { return gtk_window_get_decorated(w.gtk_window()) != FALSE; }
bool is_resizable(ShellWindow& w) { return gtk_window_get_resizable(w.gtk_window()) != FALSE; }
// Enabled, closable, maximizable and minimizable: always.
bool always(ShellWindow&) { return true; }

Json position_json(const std::pair<std::int32_t, std::int32_t>& p) {
  return {{"x", p.first}, {"y", p.second}};
}
Json size_json(const std::pair<std::int32_t, std::int32_t>& p) {
  return {{"width", p.first}, {"height", p.second}};
}
Json optional_monitor_json(const std::optional<MonitorInfo>& m) {
  return m ? monitor_json(*m) : Json(nullptr);
}

// The outer rectangle stands for the inner one too: the page fills the window.
CommandAnswer outer_position(Call& c) {
  return with_window(c, [](ShellWindow& w) { return answer_of(w.outer_position(), position_json); });
}

CommandAnswer outer_size(Call& c) {
  return with_window(c, [](ShellWindow& w) { return answer_of(w.outer_size(), size_json); });
}

CommandAnswer window_labels(Call& c) { return json_answer(c.shell.window_labels()); }

CommandAnswer set_always_on_top(Call& c) {
  auto value = c.args.boolean("value");
  if (!value) return fail(value.error());
  return with_window(c, [&](ShellWindow& w) { return answer_of(w.set_always_on_top(value.value())); });
}

// set_size and set_position: {value: {type: "Logical"|"Physical", …}}.
template <Result<void> (ShellWindow::*apply)(double, double)>
CommandAnswer set_pair(Call& c, const char* first, const char* second, std::string_view command) {
  auto value = c.args.optional_value("value");
  if (!value) return fail(value.error());
  return with_window(c, [&](ShellWindow& w) {
    auto pair = logical_value(value.value(), first, second, w.scale_factor());
    if (!pair)
      return CommandAnswer(
          fail(fmt::format("invalid args `value` for command `{}`: {}", command, pair.error())));
    return answer_of((w.*apply)(pair.value().first, pair.value().second));
  });
}

CommandAnswer set_size(Call& c) {
  return set_pair<&ShellWindow::set_size_logical>(c, "width", "height", "set_size");
}

CommandAnswer set_position(Call& c) {
  return set_pair<&ShellWindow::set_position_logical>(c, "x", "y", "set_position");
}

CommandAnswer is_visible(Call& c) {
  return with_window(c, [](ShellWindow& w) { return answer_of(w.is_visible()); });
}

CommandAnswer scale_factor(Call& c) {
  return with_window(c, [](ShellWindow& w) { return json_answer(double(w.scale_factor())); });
}

CommandAnswer current_monitor(Call& c) {
  return with_window(c, [](ShellWindow& w) { return answer_of(w.current_monitor(), optional_monitor_json); });
}

CommandAnswer primary_monitor(Call& c) {
  return json_answer(optional_monitor_json(c.shell.primary_monitor()));
}

CommandAnswer available_monitors(Call& c) {
  Json list = Json::array();
  for (const auto& m : c.shell.monitors()) list.push_back(monitor_json(m));
  return json_answer(list);
}

CommandAnswer monitor_from_point(Call& c) {
  auto x = c.args.number("x");
  if (!x) return fail(x.error());
  auto y = c.args.number("y");
  if (!y) return fail(y.error());
  return json_answer(optional_monitor_json(monitor_at(c.shell.monitors(), x.value(), y.value())));
}

CommandAnswer cursor_position(Call&) {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = display ? gdk_seat_get_pointer(gdk_display_get_default_seat(display)) : nullptr;
  if (pointer == nullptr) return fail("no pointer");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return json_answer({{"x", x * scale}, {"y", y * scale}});
}

CommandAnswer title(Call& c) {
  return with_window(c, [](ShellWindow& w) {
    const char* text = gtk_window_get_title(w.gtk_window());
    return json_answer(text != nullptr ? text : "");
  });
}

CommandAnswer theme(Call&) {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return json_answer(dark ? "dark" : "light");
}

const HandlerTable& window_commands() {
  static const HandlerTable table = {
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
  return table;
}

// --- webview ---

CommandAnswer create_webview_window(Call& c) {
  auto given = c.args.optional_value("options");
  if (!given) return fail(given.error());
  auto options = parse_window_options(given.value());
  if (!options) return fail(options.error());
  auto made = c.shell.create_window(options.value());
  if (!made) return fail(made.error());
  return null_answer();
}

CommandAnswer webview_position(Call& c) {
  return with_window(c, [](ShellWindow&) { return json_answer({{"x", 0}, {"y", 0}}); });
}

CommandAnswer nothing(Call&) { return null_answer(); }

const HandlerTable& webview_commands() {
  static const HandlerTable table = {
      {"create_webview_window", create_webview_window},
      {"get_all_webviews", window_labels},
      {"webview_position", webview_position},
      {"webview_size", outer_size},
      {"internal_toggle_devtools", nothing},
  };
  return table;
}

// --- event ---

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char ch : name) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
              ch == '/' || ch == ':' || ch == '_';
    if (!ok) return false;
  }
  return true;
}

Result<std::string> event_arg(const Call& c) {
  auto event = c.args.text("event");
  if (!event) return event;
  if (!valid_event_name(event.value())) {
    return fail(fmt::format("invalid event name `{}`: letters, digits, -, /, : and _ only", event.value()));
  }
  return event;
}

template <bool listening>
CommandAnswer listen(Call& c) {
  auto event = event_arg(c);
  if (!event) return fail(event.error());
  if (auto window = c.shell.find_window(c.call.window_label)) {
    if (listening) {
      window->listen(event.value());
    } else {
      window->unlisten(event.value());
    }
  }
  return null_answer();
}

// emit: every listening window; emit_to: the listening window named by
// target (a label, or {label}).
CommandAnswer emit(Call& c, const std::string& target) {
  auto event = event_arg(c);
  if (!event) return fail(event.error());
  auto payload = c.args.optional_value("payload");
  if (!payload) return fail(payload.error());
  c.shell.deliver(event.value(), payload.value(), target);
  return null_answer();
}

CommandAnswer emit_everywhere(Call& c) { return emit(c, ""); }

CommandAnswer emit_to(Call& c) {
  auto target = c.args.optional_value("target");
  if (!target) return fail(target.error());
  std::string label;
  if (target.value().is_string()) label = target.value().get<std::string>();
  if (target.value().is_object() && target.value().contains("label") && target.value()["label"].is_string()) {
    label = target.value()["label"].get<std::string>();
  }
  if (label.empty()) return fail("invalid args `target` for command `emit_to`: expected a window label");
  return emit(c, label);
}

const HandlerTable& event_commands() {
  static const HandlerTable table = {
      {"listen", listen<true>},
      {"unlisten", listen<false>},
      {"emit", emit_everywhere},
      {"emit_to", emit_to},
  };
  return table;
}

// --- app ---

const HandlerTable& app_commands() {
  static const HandlerTable table = {
      {"version", [](Call& c) { return json_answer(c.shell.context().version); }},
      {"name", [](Call& c) { return json_answer(c.shell.context().product_name); }},
      {"identifier", [](Call& c) { return json_answer(c.shell.context().identifier); }},
  };
  return table;
}

// --- plug-ins ---

const HandlerTable& deep_link_commands() {
  static const HandlerTable table = {
      {"get_current",
       [](Call& c) {
         const auto& links = c.shell.current_deep_links();
         return json_answer(links ? Json(*links) : Json(nullptr));
       }},
  };
  return table;
}

// {title, body}, or the same under "options".
CommandAnswer show_notification(Call& c) {
  auto nested = c.args.optional_value("options");
  if (!nested) return fail(nested.error());
  const CommandPayload options_payload{nested.value()};
  const CommandArgs options =
      nested.value().is_object() ? CommandArgs(c.args.command(), options_payload) : c.args;
  auto title = options.optional_text("title");
  if (!title) return fail(title.error());
  auto body = options.optional_text("body");
  if (!body) return fail(body.error());
  if (title.value().value_or("").empty()) {
    return fail("invalid args `title` for command `notify`: a notification needs a title");
  }
  if (!notify_is_initted()) return fail("notifications are not available");
  const std::string text = body.value().value_or("");
  GObjectRef<NotifyNotification> note(
      notify_notification_new(title.value()->c_str(), text.empty() ? nullptr : text.c_str(), nullptr));
  GError* raw_error = nullptr;
  bool shown = notify_notification_show(note.get(), &raw_error);
  GErrorOwner error(raw_error);
  if (!shown) return fail(fmt::format("notification failed: {}", error ? error->message : "unknown error"));
  return null_answer();
}

const HandlerTable& notification_commands() {
  static const HandlerTable table = {
      {"is_permission_granted", [](Call&) { return json_answer(true); }},
      {"request_permission", [](Call&) { return json_answer("granted"); }},
      {"permission_state", [](Call&) { return json_answer("granted"); }},
      {"check_permissions",
       [](Call&) {
         return json_answer({{"display", "granted"}});
       }},
      {"notify", show_notification},
      {"show", show_notification},
  };
  return table;
}

CommandAnswer open_url(Call& c) {
  auto url = c.args.text("url");
  if (!url) return fail(url.error());
  if (!config::opener_url_allowed(*c.shell.context().access, url.value())) {
    return fail(fmt::format("Not allowed to open url {}", url.value()));
  }
  return answer_of(open_with_system(url.value()));
}

// The file manager shows the item selected; without one the folder opens.
CommandAnswer reveal_item_in_dir(Call& c) {
  auto path = c.args.text("path");
  if (!path) return fail(path.error());
  std::filesystem::path item(path.value());
  if (!item.is_absolute()) return fail(fmt::format("not an absolute path: {}", path.value()));
  const auto& guard = c.shell.hooks().reveal_guard;
  if (!guard) return fail(fmt::format("Not allowed to reveal {}", path.value()));
  if (auto allowed = guard(c.shell, item); !allowed) return fail(allowed.error());
  struct stat info {};
  if (stat(item.c_str(), &info) != 0) return fail(os_error_text(errno));
  auto revealed = reveal_in_file_manager(item);
  if (!revealed) return fail(revealed.error());
  if (!revealed.value()) return fail(os_error_text(ENOENT));  // gone in the meantime
  return null_answer();
}

const HandlerTable& opener_commands() {
  static const HandlerTable table = {
      {"open_url", open_url},
      {"reveal_item_in_dir", reveal_item_in_dir},
  };
  return table;
}

const HandlerTable& process_commands() {
  static const HandlerTable table = {
      {"exit",
       [](Call& c) -> CommandAnswer {
         auto code = c.args.optional_i32("code");
         if (!code) return fail(code.error());
         c.shell.exit(code.value().value_or(0));
         return null_answer();
       }},
      {"restart",
       [](Call& c) -> CommandAnswer {
         if (const auto& guard = c.shell.hooks().restart_guard) {
           if (auto allowed = guard(); !allowed) return fail(allowed.error());
         }
         c.shell.restart();
         return null_answer();
       }},
  };
  return table;
}

struct Namespace {
  std::string_view name;
  const HandlerTable& (*commands)();
  std::optional<Plugin> plugin;  // none: always present
};

const Namespace namespaces[] = {
    {"window", window_commands, std::nullopt},
    {"webview", webview_commands, std::nullopt},
    {"event", event_commands, std::nullopt},
    {"app", app_commands, std::nullopt},
    {"deep-link", deep_link_commands, Plugin::deep_link},
    {"notification", notification_commands, Plugin::notification},
    {"opener", opener_commands, Plugin::opener},
    {"process", process_commands, Plugin::process},
};

}  // namespace

bool dispatch_shell_command(GtkShell& shell, const CommandCall& call) {
  std::string_view name = call.name;
  std::string_view rest = name.substr(std::string_view("plugin:").size());
  std::size_t bar = rest.find('|');
  if (bar != std::string_view::npos) {
    std::string_view ns = rest.substr(0, bar);
    std::string_view command = rest.substr(bar + 1);
    for (const auto& space : namespaces) {
      if (space.name != ns || (space.plugin && !shell.has_plugin(*space.plugin))) continue;
      const auto& commands = space.commands();
      auto found = commands.find(command);
      if (found == commands.end()) break;
      Call c{shell, call, CommandArgs(command, call.payload)};
      call.resolve(found->second(c));
      return true;
    }
  }
  return false;
}

std::vector<std::string> dispatcher_command_names() {
  std::vector<std::string> names;
  for (const auto& space : namespaces) {
    for (const auto& [command, handler] : space.commands()) {
      names.push_back(fmt::format("plugin:{}|{}", space.name, command));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

Result<void> open_with_system(const std::string& url) {
  const gchar* argv[] = {"xdg-open", url.c_str(), nullptr};
  GError* raw_error = nullptr;
  bool started = g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                               nullptr, nullptr, &raw_error);
  GErrorOwner error(raw_error);
  if (!started)
    return fail(fmt::format("Failed to open {}: {}", url, error ? error->message : "unknown error"));
  return {};
}

}  // namespace nemba::shell
