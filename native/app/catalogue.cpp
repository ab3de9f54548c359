/*
 * Builds the JSON catalogue by copying three name lists into arrays: the router table's names in
 * row order, the shell's command names that the permission tables allow, and the event names.
 */
#include "app/catalogue.h"

#include <algorithm>

#include "config/acl.h"
#include "lib/event_names.h"
#include "shell/shell_command_names.h"

namespace nemba {

Json bridge_catalogue(const CommandTable& commands) {
  Json names = Json::array();
  for (const CommandRow& row : commands.rows()) names.push_back(row.name);

  const config::AccessTables access = config::build_access_tables();
  Json shell = Json::array();
  for (const std::string& name : shell::shell_command_names()) {
    // binary_search only gives correct answers if allowed_commands is sorted ascending; an allowed
    // name out of order could be missed and left out.
    if (std::binary_search(access.allowed_commands.begin(), access.allowed_commands.end(), name)) {
      shell.push_back(name);
    }
  }

  Json emitted = Json::array();
  for (std::string_view event : events::all) emitted.push_back(event);

  Json catalogue = Json::object();
  catalogue["commands"] = std::move(names);
  catalogue["shellCommands"] = std::move(shell);
  catalogue["events"] = std::move(emitted);
  return catalogue;
}

}  // namespace nemba
