#pragma once
// The program's command table: every feature's rows, assembled here.
#include "app/app_state.h"
#include "lib/command_router.h"

namespace nemba {

CommandTable app_command_table(const AppState& state);

}  // namespace nemba
