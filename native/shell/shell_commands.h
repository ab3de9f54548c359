#pragma once
// What the shell's command dispatcher (shell_commands.cpp) answers, for the
// check against the GTK-free list of names (shell_command_names.h).
#include <string>
#include <vector>

namespace nemba::shell {

// Every "plugin:<namespace>|<command>" with a handler, sorted.
std::vector<std::string> dispatcher_command_names();

}  // namespace nemba::shell
