#include "shell/shell_command_names.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

namespace nemba::shell {
namespace {

struct Names {
  std::string_view space;
  std::vector<std::string_view> commands;
};

const std::vector<Names>& names() {
  static const std::vector<Names> table = {
      {"window",
       {"show",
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
        "is_minimizable"}},
      {"webview",
       {"create_webview_window", "get_all_webviews", "webview_position", "webview_size",
        "internal_toggle_devtools"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"app", {"version", "name", "identifier"}},
      {"deep-link", {"get_current"}},
      {"notification",
       {"is_permission_granted", "request_permission", "permission_state", "check_permissions", "notify",
        "show"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"process", {"exit", "restart"}},
  };
  return table;
}

}  // namespace

std::vector<std::string> shell_command_names() {
  std::vector<std::string> all;
  for (const Names& space : names()) {
    for (std::string_view command : space.commands)
      all.push_back(fmt::format("plugin:{}|{}", space.space, command));
  }
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace nemba::shell
