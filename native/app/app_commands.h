#pragma once
// The program's command table: every feature's rows, assembled here.
#include "app_state.h"
#include "command_router.h"

namespace nemba {

CommandTable app_command_table(const AppState& state);

}  // namespace nemba
