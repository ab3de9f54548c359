// The program's named commands. A module wires a command by adding its row here.
#include <vector>

#include "command_router.h"

namespace nemba {

std::span<const CommandSpec> command_table() {
  static const std::vector<CommandSpec> commands = {
      // name, placement, body
  };
  return commands;
}

}  // namespace nemba
