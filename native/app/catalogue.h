#pragma once
// The bridge's catalogue as the native side has it, for the web side's check
// of its own typed catalogue (nemba-driver --catalogue):
//   {"commands": the program's router commands, in table order,
//    "shellCommands": "plugin:…|…" names the shell answers and the permission
//                     tables allow, sorted,
//    "events": every event name the native side emits}
#include "lib/command_router.h"
#include "lib/json.h"

namespace nemba {

Json bridge_catalogue(const CommandTable& commands);

}  // namespace nemba
