// The dispatcher of the shell's own commands: "plugin:<namespace>|<command>"
// goes to its namespace's table (commands/), a plug-in's only when the
// program registered it.
#include "shell/shell_commands.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "shell/commands/shell_command.h"

namespace nemba::shell {
namespace {

struct Namespace {
  const ShellTable& table;
  std::optional<Plugin> plugin;  // none: always present
};

// Namespaces are searched in this order. A namespace tied to a plug-in is passed over unless the
// program registered that plug-in, so its commands end in false and the call stays unanswered.
const Namespace namespaces[] = {
    {window_table, std::nullopt},         {webview_table, std::nullopt},
    {event_table, std::nullopt},          {app_table, std::nullopt},
    {deep_link_table, Plugin::deep_link}, {notification_table, Plugin::notification},
    {opener_table, Plugin::opener},       {process_table, Plugin::process},
};

}  // namespace

bool dispatch_shell_command(GtkShell& shell, const CommandCall& call) {
  std::string_view name = call.name;
  // The first seven characters are dropped without checking, so the name must start with
  // "plugin:". For example, "plugin:window|show" gives namespace "window" and command "show".
  std::string_view rest = name.substr(std::string_view("plugin:").size());
  std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return false;
  std::string_view ns = rest.substr(0, bar);
  std::string_view command = rest.substr(bar + 1);
  for (const auto& space : namespaces) {
    if (space.table.space() != ns || (space.plugin && !shell.has_plugin(*space.plugin))) continue;
    const auto commands = space.table.rows();
    auto found = std::find_if(commands.begin(), commands.end(),
                              [&](const ShellCommand& row) { return row.name == command; });
    // A matching namespace that lacks the command stops the search at once with false, without
    // trying the later namespaces.
    if (found == commands.end()) return false;
    // The handler's result goes straight to resolve, which answers the call; true tells the caller
    // the shell has handled it.
    ShellCall c{shell, call, CommandArgs(command, call.payload)};
    call.resolve(found->handler(c));
    return true;
  }
  return false;
}

// Rows from every table are listed, plug-in namespaces included whether or not they are
// registered, and sorted in the same order as shell_command_names().
std::vector<std::string> dispatcher_command_names() {
  std::vector<std::string> names;
  for (const auto& space : namespaces) {
    for (const ShellCommand& row : space.table.rows())
      names.push_back(fmt::format("plugin:{}|{}", space.table.space(), row.name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace nemba::shell
