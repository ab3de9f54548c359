#pragma once
#include <string>

#include "config/app_context.h"

namespace nemba {

// Assembles the program and runs the event loop; returns the exit status
// once the loop has ended. Start-up failures end the process with 101.
// `release`: the version the program reports and its update settings.
// `test_page_script`: set only by the desktop tests' entry point
// (tests/desktop/test_main.cpp): a script every local page runs once loaded.
int run(int argc, char** argv, const config::ReleaseSettings& release, std::string test_page_script = {});

}  // namespace nemba
