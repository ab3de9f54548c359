#include "config/acl.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "config/app_context.h"

namespace nemba::config {

namespace {
struct Grant {
  const char* ns;
  std::vector<const char*> commands;
};

// What every window of ours may call: the default sets of the shell and its
// plug-ins, plus the window operations the web UI needs.
const std::vector<Grant>& grants() {
  static const std::vector<Grant> table = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version",
        "shell_version"}},
      {"deep-link", {"get_current"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "request_permission", "show"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "configured", "download", "download_and_install", "install"}},
      {"webview",
       {"create_webview_window", "get_all_webviews", "internal_toggle_devtools", "webview_position",
        "webview_size"}},
      {"window",
       {"available_monitors",
        "close",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "set_always_on_top",
        "set_focus",
        "set_position",
        "set_size",
        "show",
        "start_dragging",
        "theme",
        "title",
        "toggle_maximize",
        "unminimize"}},
  };
  return table;
}
}  // namespace

AccessTables build_access_tables() {
  AccessTables tables;
  for (const Grant& grant : grants()) {
    for (const char* command : grant.commands) {
      tables.allowed_commands.push_back(fmt::format("plugin:{}|{}", grant.ns, command));
    }
  }
  std::sort(tables.allowed_commands.begin(), tables.allowed_commands.end());
  tables.window_patterns = {"main", "meeting-toast-*", "recording-indicator"};
  tables.opener_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  return tables;
}

bool label_matches(std::string_view pattern, std::string_view label) {
  // Glob with "*" only; iterative with backtracking to the last star.
  std::size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool opener_url_allowed(const AccessTables& tables, std::string_view url) {
  return std::any_of(tables.opener_scope.begin(), tables.opener_scope.end(),
                     [&](const std::string& pattern) { return label_matches(pattern, url); });
}

bool acl_allows(const AppContext& context, std::string_view command, std::string_view window_label,
                bool local_content) {
  if (!local_content || !context.access) return false;
  const AccessTables& tables = *context.access;
  if (!std::binary_search(tables.allowed_commands.begin(), tables.allowed_commands.end(), command))
    return false;
  return std::any_of(tables.window_patterns.begin(), tables.window_patterns.end(),
                     [&](const std::string& pattern) { return label_matches(pattern, window_label); });
}

std::string acl_refusal(std::string_view command) {
  return fmt::format("Command {} not allowed by ACL", command);
}

}  // namespace nemba::config
