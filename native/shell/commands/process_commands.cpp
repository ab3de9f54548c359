// plugin:process|…: the program ends or starts again; the program's restart
// guard may refuse the restart.
#include "shell/commands/shell_command.h"

namespace nemba::shell {
namespace {

CommandAnswer exit_program(ShellCall& c) {
  auto code = c.args.optional_i32("code");
  if (!code) return fail(code.error());
  c.shell.exit(code.value().value_or(0));
  return json_answer(nullptr);
}

CommandAnswer restart_program(ShellCall& c) {
  if (const auto& guard = c.shell.hooks().restart_guard) {
    if (auto allowed = guard(); !allowed) return fail(allowed.error());
  }
  c.shell.restart();
  return json_answer(nullptr);
}

constexpr ShellCommand rows[] = {
    {"exit", exit_program},
    {"restart", restart_program},
};

}  // namespace

const ShellTable process_table{"process", rows};

}  // namespace nemba::shell
