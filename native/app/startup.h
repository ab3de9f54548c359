#pragma once

namespace nemba {

// Assembles the program and runs the event loop; returns the exit status
// once the loop has ended. Start-up failures end the process with 101.
int run(int argc, char** argv);

}  // namespace nemba
