#include "config/acl.h"

#include <algorithm>
#include <initializer_list>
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
// plug-ins, plus the window operations the web UI needs. The grant is made by
// whole sets, not by what this program implements, so it falls in three
// parts by who answers a name; native/app/tests/access_grants_test.cpp holds
// each part to who answers it.

// Answered by the shell itself (native/shell/commands/, a table a namespace).
const std::vector<Grant>& answered_by_the_shell() {
  static const std::vector<Grant> table = {
      {"app", {"identifier", "name", "version"}},
      {"deep-link", {"get_current"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"notification",
       {"check_permissions", "is_permission_granted", "notify", "permission_state", "request_permission",
        "show"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"process", {"exit", "restart"}},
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

// Answered by the program's command table: the updater is a plug-in the
// program provides (native/updater), and the shell hands its names on once
// they pass this check.
const std::vector<Grant>& answered_by_the_program() {
  static const std::vector<Grant> table = {
      {"updater", {"check", "configured", "download", "download_and_install", "install"}},
  };
  return table;
}

// Granted by the default sets and answered by nothing: the program implements
// no image, menu, path, resources or tray namespace (its tray is its own,
// native/app/tray.cpp) and none of these app and notification calls, and
// nothing calls them (web/shell/catalogue.ts names none). They stay granted
// because the table is what the grant resolves to, and it answers whether a
// window may call a name, not whether anything answers it: a call to one
// passes the check and reads "Command {name} not found", as any name no table
// holds, rather than "not allowed by ACL".
const std::vector<Grant>& answered_by_nothing() {
  static const std::vector<Grant> table = {
      {"app", {"bundle_type", "register_listener", "remove_listener", "shell_version"}},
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
       {"batch", "cancel", "create_channel", "delete_channel", "get_active", "get_pending", "list_channels",
        "register_action_types", "register_listener", "remove_active"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
  };
  return table;
}

// Sorted "plugin:<namespace>|<command>" keys of the given parts.
std::vector<std::string> keys_of(std::initializer_list<const std::vector<Grant>*> parts) {
  std::vector<std::string> keys;
  for (const std::vector<Grant>* part : parts) {
    for (const Grant& grant : *part) {
      for (const char* command : grant.commands)
        keys.push_back(fmt::format("plugin:{}|{}", grant.ns, command));
    }
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}
}  // namespace

AccessTables build_access_tables() {
  AccessTables tables;
  tables.allowed_commands =
      keys_of({&answered_by_the_shell(), &answered_by_the_program(), &answered_by_nothing()});
  tables.window_patterns = {"main", "meeting-toast-*", "recording-indicator"};
  tables.opener_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  return tables;
}

std::vector<std::string> grants_nothing_answers() { return keys_of({&answered_by_nothing()}); }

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
