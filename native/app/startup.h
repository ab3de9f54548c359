#pragma once
#include "app_context.h"

namespace nemba {

// Assembles the program and runs the event loop; returns the exit status
// once the loop has ended. Start-up failures end the process with 101.
// `release`: the version the program reports and its update settings.
int run(int argc, char** argv, const config::ReleaseSettings& release);

}  // namespace nemba
