#pragma once
// The names of the shell's own commands ("plugin:<namespace>|<command>"),
// without GTK: the command driver lists them for the web side's catalogue.
// Each namespace's handler table (commands/<namespace>_commands.cpp) is
// checked against its list here as it is compiled, row for row.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nemba::shell {

namespace command_names {

inline constexpr std::string_view window[] = {
    "show",
    "hide",
    "close",
    "minimize",
    "unminimize",
    "toggle_maximize",
    "internal_toggle_maximize",
    "set_focus",
    "start_dragging",
    "set_always_on_top",
    "set_size",
    "set_position",
    "is_visible",
    "scale_factor",
    "outer_position",
    "inner_position",
    "outer_size",
    "inner_size",
    "current_monitor",
    "primary_monitor",
    "available_monitors",
    "monitor_from_point",
    "cursor_position",
    "get_all_windows",
    "title",
    "theme",
    "is_maximized",
    "is_minimized",
    "is_fullscreen",
    "is_always_on_top",
    "is_focused",
    "is_decorated",
    "is_resizable",
    "is_enabled",
    "is_closable",
    "is_maximizable",
    "is_minimizable",
};

inline constexpr std::string_view webview[] = {
    "create_webview_window", "get_all_webviews",         "webview_position",
    "webview_size",          "internal_toggle_devtools",
};

inline constexpr std::string_view event[] = {"listen", "unlisten", "emit", "emit_to"};

inline constexpr std::string_view app[] = {"version", "name", "identifier"};

inline constexpr std::string_view deep_link[] = {"get_current"};

inline constexpr std::string_view notification[] = {
    "is_permission_granted", "request_permission", "permission_state", "check_permissions", "notify", "show",
};

inline constexpr std::string_view opener[] = {"open_url", "reveal_item_in_dir"};

inline constexpr std::string_view process[] = {"exit", "restart"};

}  // namespace command_names

struct CommandNamespace {
  std::string_view name;  // the part between "plugin:" and "|"
  std::span<const std::string_view> commands;
};

inline constexpr CommandNamespace command_namespaces[] = {
    {"window", command_names::window},       {"webview", command_names::webview},
    {"event", command_names::event},         {"app", command_names::app},
    {"deep-link", command_names::deep_link}, {"notification", command_names::notification},
    {"opener", command_names::opener},       {"process", command_names::process},
};

// Every name the dispatcher answers (with all plug-ins registered), sorted.
std::vector<std::string> shell_command_names();

}  // namespace nemba::shell
