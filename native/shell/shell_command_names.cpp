/*
 * Turns each namespace's command list into full "plugin:<namespace>|<command>" names and sorts
 * them, so the result can be compared with the dispatcher's sorted list.
 */
#include "shell/shell_command_names.h"

#include <algorithm>

#include <fmt/format.h>

namespace nemba::shell {

std::vector<std::string> shell_command_names() {
  std::vector<std::string> all;
  for (const CommandNamespace& space : command_namespaces) {
    for (std::string_view command : space.commands)
      all.push_back(fmt::format("plugin:{}|{}", space.name, command));
  }
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace nemba::shell
