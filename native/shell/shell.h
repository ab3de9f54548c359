#pragma once
// Our desktop web-view shell over GTK 3 and WebKitGTK. This header names no
// GTK type: the rest of the program sees only AppHandle and these hooks.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/app_handle.h"
#include "lib/command.h"

namespace nemba::config {
struct AppContext;
}

namespace nemba::shell {

enum class Plugin { opener, deep_link, notification, process };

enum class WindowEventKind { created, close_requested, moved, resized, focused, unfocused, destroyed };

struct WindowEvent {
  WindowEventKind kind;
  // Set by a close_requested handler to keep the window open.
  bool prevent_close = false;
};

enum class RunEventKind { ready, reopen, exit_requested, exit };

struct ShellHooks {
  // The handler of named commands that the shell does not answer itself: the
  // program's own, and plug-ins the program provides ("plugin:updater|…", after
  // the permission check). Returns false for a name it does not know; the
  // shell then rejects the call.
  std::function<bool(AppHandle& app, CommandCall call)> command_handler;
  // Asked before the process plug-in restarts the program; an error refuses
  // the restart with its text.
  std::function<Result<void>()> restart_guard;
  // Asked before the opener plug-in shows a path in the file manager; an
  // error refuses it with its text. Without it, no path is shown.
  std::function<Result<void>(AppHandle& app, const std::filesystem::path& path)> reveal_guard;
  std::function<void(AppHandle& app, WindowHandle& window, WindowEvent& event)> window_event;
  std::function<void(AppHandle& app)> setup;
  // The session or a terminal asked the program to end (SIGTERM, SIGINT); on
  // the main loop. Without it, the program exits with 0.
  std::function<void(AppHandle& app)> end_requested;
  std::function<void(AppHandle& app, RunEventKind event)> run_event;
};

struct ShellBuilder {
  std::vector<Plugin> plugins;  // in registration order
  ShellHooks hooks;
  // Test builds only: a script every local page runs once it has loaded, with
  // the pages' console messages on standard output. Empty in the program.
  std::string test_page_script;
};

// Builds the application from the context and runs the event loop on the
// calling thread. Returns the process exit status once the loop has ended; a
// failure to build the application is reported as an error.
Result<int> run_shell(ShellBuilder builder, const config::AppContext& context, int argc, char** argv);

}  // namespace nemba::shell
