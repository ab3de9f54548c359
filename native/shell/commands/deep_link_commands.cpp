// plugin:deep-link|…: the "nemba:" addresses of the last launch that brought
// any, the first launch's too; null before any.
#include "shell/commands/shell_command.h"

namespace nemba::shell {
namespace {

CommandAnswer get_current(ShellCall& c) {
  const auto& links = c.shell.current_deep_links();
  return json_answer(links ? Json(*links) : Json(nullptr));
}

constexpr ShellCommand rows[] = {
    {"get_current", get_current},
};

}  // namespace

const ShellTable deep_link_table{"deep-link", rows};

}  // namespace nemba::shell
