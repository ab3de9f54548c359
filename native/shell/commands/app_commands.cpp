// plugin:app|…: the application's facts from the context.
#include "shell/commands/shell_command.h"

namespace nemba::shell {
namespace {

// Each handler answers one field of the shell's context as JSON, unchanged.
CommandAnswer version(ShellCall& c) { return json_answer(c.shell.context().version); }
CommandAnswer name(ShellCall& c) { return json_answer(c.shell.context().product_name); }
CommandAnswer identifier(ShellCall& c) { return json_answer(c.shell.context().identifier); }

// The row order must match the app list in shell_command_names.h, or the ShellTable below stops
// the build.
constexpr ShellCommand rows[] = {
    {"version", version},
    {"name", name},
    {"identifier", identifier},
};

}  // namespace

const ShellTable app_table{"app", rows};

}  // namespace nemba::shell
