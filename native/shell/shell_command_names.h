#pragma once
// The names of the shell's own commands ("plugin:<namespace>|<command>"),
// without GTK: the command driver lists them for the web side's catalogue,
// and a test holds the shell's dispatcher to the same list.
#include <string>
#include <vector>

namespace nemba::shell {

// Every name the dispatcher answers (with all plug-ins registered), sorted.
std::vector<std::string> shell_command_names();

}  // namespace nemba::shell
