#pragma once
// One shell command as its namespace's table holds it, and what the handlers
// share. Every handler runs on the main loop and answers before it returns;
// each takes its arguments through CommandArgs. Internal to native/shell.
#include <algorithm>
#include <iterator>
#include <span>
#include <string_view>

#include "lib/command_args.h"
#include "lib/command_router.h"
#include "shell/gtk_shell.h"
#include "shell/shell_command_names.h"

namespace nemba::shell {

struct ShellCall {
  GtkShell& shell;
  const CommandCall& call;
  CommandArgs args;  // named by the part after "|"
};

using ShellHandler = CommandAnswer (*)(ShellCall&);

struct ShellCommand {
  std::string_view name;  // the part after "|"
  ShellHandler handler;
};

// A namespace's table of names and handlers, checked as it is compiled against
// the namespace's list in shell_command_names.h, row for row. The constructor
// runs only in the compiler (consteval), so its throws stop the build and
// never reach a command.
class ShellTable {
 public:
  consteval ShellTable(std::string_view space, std::span<const ShellCommand> rows)
      : space_(space), rows_(rows) {
    const CommandNamespace* listed =
        std::find_if(std::begin(command_namespaces), std::end(command_namespaces),
                     [&](const CommandNamespace& n) { return n.name == space; });
    if (listed == std::end(command_namespaces)) throw "the namespace is not in shell_command_names.h";
    if (!std::equal(rows.begin(), rows.end(), listed->commands.begin(), listed->commands.end(),
                    [](const ShellCommand& row, std::string_view name) { return row.name == name; })) {
      throw "the table's names differ from its namespace's list in shell_command_names.h";
    }
  }
  std::string_view space() const { return space_; }
  std::span<const ShellCommand> rows() const { return rows_; }

 private:
  std::string_view space_;
  std::span<const ShellCommand> rows_;
};

// One a namespace, in commands/<namespace>_commands.cpp.
extern const ShellTable window_table;
extern const ShellTable webview_table;
extern const ShellTable event_table;
extern const ShellTable app_table;
extern const ShellTable deep_link_table;
extern const ShellTable notification_table;
extern const ShellTable opener_table;
extern const ShellTable process_table;

// The window a window command names ({label}); the caller's own window when absent.
Result<std::shared_ptr<ShellWindow>> target_window(const ShellCall& c);

template <class F>
CommandAnswer with_window(ShellCall& c, F&& act) {
  auto window = target_window(c);
  if (!window) return fail(window.error());
  return act(*window.value());
}

// Shared by the window and webview namespaces.
CommandAnswer outer_size(ShellCall& c);
CommandAnswer window_labels(ShellCall& c);

}  // namespace nemba::shell
