#pragma once
// Child processes started from an argument vector (never through a shell).
#include <sys/types.h>

#include <string>
#include <vector>

#include "lib/result.h"

namespace nemba {

struct ChildExit {
  bool success = false;
  std::string status;  // "exit status: 1", "signal: 9"
  std::string out;     // everything the child wrote to standard output
  std::string err;     // and to standard error
};

// Starts argv[0] with the arguments, standard input from /dev/null (or from
// the given open file), collects both output streams and waits for the exit.
// Error: the system's text when the program cannot be started.
Result<ChildExit> run_child(const std::vector<std::string>& argv, int input_fd = -1);

// Starts the child with the program's own output streams and returns at once.
// A program named without a "/" is looked up in PATH.
Result<pid_t> spawn_child(const std::vector<std::string>& argv);

// Waits for a child started by spawn_child; true when it exited with status 0.
bool wait_child_succeeded(pid_t pid);

}  // namespace nemba
