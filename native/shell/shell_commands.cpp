// The shell's own commands: windows, web views, events, application facts and
// the plug-ins (opener, deep links, notifications, process). Each runs on the
// main loop and answers before it returns.
#include <libnotify/notify.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "acl.h"
#include "command_args.h"
#include "command_router.h"
#include "gtk_shell.h"
#include "log.h"
#include "os_error.h"

namespace nemba::shell {

namespace {

struct Call {
  GtkShell& shell;
  const CommandCall& call;
  std::string_view command;  // the part after "|"

  const Json& args() const {
    static const Json empty = Json::object();
    const Json* json = std::get_if<Json>(&call.payload);
    return json != nullptr && json->is_object() ? *json : empty;
  }
  CommandArgs typed() const { return CommandArgs(command, call.payload); }
};

using Handler = CommandAnswer (*)(Call&);

CommandAnswer null_answer() { return json_answer(nullptr); }

CommandAnswer done(const Result<void>& result) {
  if (!result) return fail(result.error());
  return null_answer();
}

Result<double> number_arg(const Call& c, const char* key) {
  const Json& args = c.args();
  if (!args.contains(key) || !args[key].is_number()) {
    return fail(fmt::format("invalid args `{}` for command `{}`: expected a number", key, c.command));
  }
  return args[key].get<double>();
}

// The window a window command names ({label}); the caller's own window when absent.
Result<std::shared_ptr<ShellWindow>> target_window(const Call& c) {
  const Json& args = c.args();
  std::string label = c.call.window_label;
  if (args.contains("label")) {
    if (!args["label"].is_string()) return fail(fmt::format("invalid args `label` for command `{}`", c.command));
    label = args["label"].get<std::string>();
  }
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

Json pair_json(const std::pair<std::int32_t, std::int32_t>& p, const char* a, const char* b) {
  return {{a, p.first}, {b, p.second}};
}

GdkWindowState window_state(ShellWindow& w) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
  return surface != nullptr ? gdk_window_get_state(surface) : GdkWindowState(0);
}

// --- window ---

const std::map<std::string_view, Handler>& window_commands() {
  static const std::map<std::string_view, Handler> table = {
      {"show", [](Call& c) { return with_window(c, [](ShellWindow& w) { return done(w.show()); }); }},
      {"hide", [](Call& c) { return with_window(c, [](ShellWindow& w) { return done(w.hide()); }); }},
      {"close", [](Call& c) { return with_window(c, [](ShellWindow& w) { return done(w.close()); }); }},
      {"minimize", [](Call& c) { return with_window(c, [](ShellWindow& w) { return done(w.minimize()); }); }},
      {"unminimize", [](Call& c) { return with_window(c, [](ShellWindow& w) { return done(w.unminimize()); }); }},
      {"toggle_maximize",
       [](Call& c) { return with_window(c, [](ShellWindow& w) { return done(w.toggle_maximize()); }); }},
      {"internal_toggle_maximize",
       [](Call& c) { return with_window(c, [](ShellWindow& w) { return done(w.toggle_maximize()); }); }},
      {"set_focus", [](Call& c) { return with_window(c, [](ShellWindow& w) { return done(w.set_focus()); }); }},
      {"start_dragging",
       [](Call& c) { return with_window(c, [](ShellWindow& w) { return done(w.start_dragging()); }); }},
      {"set_always_on_top",
       [](Call& c) {
         auto value = c.typed().boolean("value");
         if (!value) return CommandAnswer(fail(value.error()));
         return with_window(c, [&](ShellWindow& w) { return done(w.set_always_on_top(value.value())); });
       }},
      {"set_size",
       [](Call& c) {
         return with_window(c, [&](ShellWindow& w) {
           auto size = logical_value(c.args().value("value", Json()), "width", "height", w.scale_factor());
           if (!size) return CommandAnswer(fail(fmt::format("invalid args `value` for command `set_size`: {}", size.error())));
           return done(w.set_size_logical(size.value().first, size.value().second));
         });
       }},
      {"set_position",
       [](Call& c) {
         return with_window(c, [&](ShellWindow& w) {
           auto position = logical_value(c.args().value("value", Json()), "x", "y", w.scale_factor());
           if (!position) {
             return CommandAnswer(fail(fmt::format("invalid args `value` for command `set_position`: {}", position.error())));
           }
           return done(w.set_position_logical(position.value().first, position.value().second));
         });
       }},
      {"is_visible",
       [](Call& c) {
         return with_window(c, [](ShellWindow& w) -> CommandAnswer {
           auto visible = w.is_visible();
           if (!visible) return fail(visible.error());
           return json_answer(visible.value());
         });
       }},
      {"scale_factor",
       [](Call& c) { return with_window(c, [](ShellWindow& w) { return json_answer(double(w.scale_factor())); }); }},
      {"outer_position",
       [](Call& c) {
         return with_window(c, [](ShellWindow& w) -> CommandAnswer {
           auto p = w.outer_position();
           if (!p) return fail(p.error());
           return json_answer(pair_json(p.value(), "x", "y"));
         });
       }},
      {"inner_position",
       [](Call& c) {
         return with_window(c, [](ShellWindow& w) -> CommandAnswer {
           auto p = w.outer_position();
           if (!p) return fail(p.error());
           return json_answer(pair_json(p.value(), "x", "y"));
         });
       }},
      {"outer_size",
       [](Call& c) {
         return with_window(c, [](ShellWindow& w) -> CommandAnswer {
           auto s = w.outer_size();
           if (!s) return fail(s.error());
           return json_answer(pair_json(s.value(), "width", "height"));
         });
       }},
      {"inner_size",
       [](Call& c) {
         return with_window(c, [](ShellWindow& w) -> CommandAnswer {
           auto s = w.outer_size();
           if (!s) return fail(s.error());
           return json_answer(pair_json(s.value(), "width", "height"));
         });
       }},
      {"current_monitor",
       [](Call& c) {
         return with_window(c, [](ShellWindow& w) -> CommandAnswer {
           auto m = w.current_monitor();
           if (!m) return fail(m.error());
           return json_answer(m.value() ? monitor_json(*m.value()) : Json(nullptr));
         });
       }},
      {"primary_monitor",
       [](Call& c) -> CommandAnswer {
         auto m = c.shell.primary_monitor();
         return json_answer(m ? monitor_json(*m) : Json(nullptr));
       }},
      {"available_monitors",
       [](Call& c) -> CommandAnswer {
         Json list = Json::array();
         for (const auto& m : c.shell.monitors()) list.push_back(monitor_json(m));
         return json_answer(list);
       }},
      {"monitor_from_point",
       [](Call& c) -> CommandAnswer {
         auto x = number_arg(c, "x");
         if (!x) return fail(x.error());
         auto y = number_arg(c, "y");
         if (!y) return fail(y.error());
         auto m = monitor_at(c.shell.monitors(), x.value(), y.value());
         return json_answer(m ? monitor_json(*m) : Json(nullptr));
       }},
      {"cursor_position",
       [](Call&) -> CommandAnswer {
         GdkDisplay* display = gdk_display_get_default();
         GdkDevice* pointer = display ? gdk_seat_get_pointer(gdk_display_get_default_seat(display)) : nullptr;
         if (pointer == nullptr) return fail("no pointer");
         int x = 0, y = 0;
         gdk_device_get_position(pointer, nullptr, &x, &y);
         GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
         int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
         return json_answer({{"x", x * scale}, {"y", y * scale}});
       }},
      {"get_all_windows", [](Call& c) { return json_answer(c.shell.window_labels()); }},
      {"title",
       [](Call& c) {
         return with_window(c, [](ShellWindow& w) {
           const char* title = gtk_window_get_title(w.gtk_window());
           return json_answer(title != nullptr ? title : "");
         });
       }},
      {"theme",
       [](Call&) -> CommandAnswer {
         gboolean dark = FALSE;
         g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
         return json_answer(dark ? "dark" : "light");
       }},
      {"is_maximized",
       [](Call& c) { return with_window(c, [](ShellWindow& w) { return json_answer(bool(gtk_window_is_maximized(w.gtk_window()))); }); }},
      {"is_minimized",
       [](Call& c) {
         return with_window(c, [](ShellWindow& w) { return json_answer((window_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0); });
       }},
      {"is_fullscreen",
       [](Call& c) {
         return with_window(c, [](ShellWindow& w) { return json_answer((window_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0); });
       }},
      {"is_always_on_top",
       [](Call& c) {
         return with_window(c, [](ShellWindow& w) { return json_answer((window_state(w) & GDK_WINDOW_STATE_ABOVE) != 0); });
       }},
      {"is_focused",
       [](Call& c) { return with_window(c, [](ShellWindow& w) { return json_answer(bool(gtk_window_is_active(w.gtk_window()))); }); }},
      {"is_decorated",
       [](Call& c) { return with_window(c, [](ShellWindow& w) { return json_answer(bool(gtk_window_get_decorated(w.gtk_window()))); }); }},
      {"is_resizable",
       [](Call& c) { return with_window(c, [](ShellWindow& w) { return json_answer(bool(gtk_window_get_resizable(w.gtk_window()))); }); }},
      {"is_enabled", [](Call& c) { return with_window(c, [](ShellWindow&) { return json_answer(true); }); }},
      {"is_closable", [](Call& c) { return with_window(c, [](ShellWindow&) { return json_answer(true); }); }},
      {"is_maximizable", [](Call& c) { return with_window(c, [](ShellWindow&) { return json_answer(true); }); }},
      {"is_minimizable", [](Call& c) { return with_window(c, [](ShellWindow&) { return json_answer(true); }); }},
  };
  return table;
}

// --- webview ---

const std::map<std::string_view, Handler>& webview_commands() {
  static const std::map<std::string_view, Handler> table = {
      {"create_webview_window",
       [](Call& c) -> CommandAnswer {
         auto options = parse_window_options(c.args().value("options", Json()));
         if (!options) return fail(options.error());
         auto made = c.shell.create_window(options.value());
         if (!made) return fail(made.error());
         return null_answer();
       }},
      {"get_all_webviews", [](Call& c) { return json_answer(c.shell.window_labels()); }},
      {"webview_position",
       [](Call& c) {
         return with_window(c, [](ShellWindow&) { return json_answer({{"x", 0}, {"y", 0}}); });
       }},
      {"webview_size",
       [](Call& c) {
         return with_window(c, [](ShellWindow& w) -> CommandAnswer {
           auto s = w.outer_size();
           if (!s) return fail(s.error());
           return json_answer(pair_json(s.value(), "width", "height"));
         });
       }},
      {"internal_toggle_devtools", [](Call&) { return null_answer(); }},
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
  auto event = c.typed().text("event");
  if (!event) return event;
  if (!valid_event_name(event.value())) {
    return fail(fmt::format("invalid event name `{}`: letters, digits, -, /, : and _ only", event.value()));
  }
  return event;
}

const std::map<std::string_view, Handler>& event_commands() {
  static const std::map<std::string_view, Handler> table = {
      {"listen",
       [](Call& c) -> CommandAnswer {
         auto event = event_arg(c);
         if (!event) return fail(event.error());
         auto window = c.shell.find_window(c.call.window_label);
         if (window) window->listened_events().insert(event.value());
         return null_answer();
       }},
      {"unlisten",
       [](Call& c) -> CommandAnswer {
         auto event = event_arg(c);
         if (!event) return fail(event.error());
         auto window = c.shell.find_window(c.call.window_label);
         if (window) window->listened_events().erase(event.value());
         return null_answer();
       }},
      {"emit",
       [](Call& c) -> CommandAnswer {
         auto event = event_arg(c);
         if (!event) return fail(event.error());
         c.shell.deliver(event.value(), c.args().value("payload", Json()), "");
         return null_answer();
       }},
      {"emit_to",
       [](Call& c) -> CommandAnswer {
         auto event = event_arg(c);
         if (!event) return fail(event.error());
         const Json target = c.args().value("target", Json());
         std::string label;
         if (target.is_string()) label = target.get<std::string>();
         if (target.is_object() && target.contains("label") && target["label"].is_string()) {
           label = target["label"].get<std::string>();
         }
         if (label.empty()) return fail("invalid args `target` for command `emit_to`: expected a window label");
         c.shell.deliver(event.value(), c.args().value("payload", Json()), label);
         return null_answer();
       }},
  };
  return table;
}

// --- app ---

const std::map<std::string_view, Handler>& app_commands() {
  static const std::map<std::string_view, Handler> table = {
      {"version", [](Call& c) { return json_answer(c.shell.context().version); }},
      {"name", [](Call& c) { return json_answer(c.shell.context().product_name); }},
      {"identifier", [](Call& c) { return json_answer(c.shell.context().identifier); }},
  };
  return table;
}

// --- plug-ins ---

const std::map<std::string_view, Handler>& deep_link_commands() {
  static const std::map<std::string_view, Handler> table = {
      {"get_current",
       [](Call& c) {
         const auto& links = c.shell.current_deep_links();
         return json_answer(links ? Json(*links) : Json(nullptr));
       }},
  };
  return table;
}

CommandAnswer show_notification(Call& c) {
  const Json& args = c.args();
  const Json& options = args.contains("options") && args["options"].is_object() ? args["options"] : args;
  std::string title = options.value("title", std::string());
  std::string body = options.value("body", std::string());
  if (title.empty()) return fail("invalid args `title` for command `notify`: a notification needs a title");
  if (!notify_is_initted()) return fail("notifications are not available");
  NotifyNotification* note = notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
  GError* error = nullptr;
  bool shown = notify_notification_show(note, &error);
  g_object_unref(note);
  if (!shown) {
    std::string message = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return fail(fmt::format("notification failed: {}", message));
  }
  return null_answer();
}

const std::map<std::string_view, Handler>& notification_commands() {
  static const std::map<std::string_view, Handler> table = {
      {"is_permission_granted", [](Call&) { return json_answer(true); }},
      {"request_permission", [](Call&) { return json_answer("granted"); }},
      {"permission_state", [](Call&) { return json_answer("granted"); }},
      {"check_permissions", [](Call&) { return json_answer({{"display", "granted"}}); }},
      {"notify", show_notification},
      {"show", show_notification},
  };
  return table;
}

// The file manager shows the item selected; without one the folder opens.
Result<void> reveal_in_folder(const std::filesystem::path& path) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus != nullptr) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    const gchar* uris[] = {uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr,
        nullptr);
    g_free(uri);
    g_object_unref(bus);
    if (reply != nullptr) {
      g_variant_unref(reply);
      return {};
    }
  } else {
    g_error_free(error);
  }
  gchar* folder = g_filename_to_uri(path.parent_path().c_str(), nullptr, nullptr);
  auto opened = open_with_system(folder != nullptr ? folder : path.parent_path().string());
  g_free(folder);
  return opened;
}

const std::map<std::string_view, Handler>& opener_commands() {
  static const std::map<std::string_view, Handler> table = {
      {"open_url",
       [](Call& c) -> CommandAnswer {
         auto url = c.typed().text("url");
         if (!url) return fail(url.error());
         if (!config::opener_url_allowed(*c.shell.context().access, url.value())) {
           return fail(fmt::format("Not allowed to open url {}", url.value()));
         }
         return done(open_with_system(url.value()));
       }},
      {"reveal_item_in_dir",
       [](Call& c) -> CommandAnswer {
         auto path = c.typed().text("path");
         if (!path) return fail(path.error());
         std::filesystem::path item(path.value());
         struct stat info {};
         if (!item.is_absolute()) return fail(fmt::format("not an absolute path: {}", path.value()));
         if (stat(item.c_str(), &info) != 0) return fail(os_error_text(errno));
         return done(reveal_in_folder(item));
       }},
  };
  return table;
}

const std::map<std::string_view, Handler>& process_commands() {
  static const std::map<std::string_view, Handler> table = {
      {"exit",
       [](Call& c) -> CommandAnswer {
         const Json& code = c.args().value("code", Json(0));
         if (!code.is_number_integer()) return fail("invalid args `code` for command `exit`: expected an integer");
         c.shell.exit(code.get<int>());
         return null_answer();
       }},
      {"restart",
       [](Call& c) {
         c.shell.restart();
         return null_answer();
       }},
  };
  return table;
}

struct Namespace {
  std::string_view name;
  const std::map<std::string_view, Handler>& (*commands)();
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

void dispatch_shell_command(GtkShell& shell, CommandCall call) {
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
      Call c{shell, call, command};
      call.resolve(found->second(c));
      return;
    }
  }
  call.resolve(fail(command_not_found(name)));
}

Result<void> open_with_system(const std::string& url) {
  const gchar* argv[] = {"xdg-open", url.c_str(), nullptr};
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     &error)) {
    std::string message = error->message;
    g_error_free(error);
    return fail(fmt::format("Failed to open {}: {}", url, message));
  }
  return {};
}

}  // namespace nemba::shell
