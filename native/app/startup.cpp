#include "app/startup.h"

#include <cstdlib>
#include <utility>

#include "app/app_commands.h"
#include "app/app_context_thread.h"
#include "app/main_window.h"
#include "app/recording_at_exit.h"
#include "app/setup_hook.h"
#include "app/tray.h"
#include "app/updater_setup.h"
#include "lib/log.h"
#include "recording/recording_file_commands.h"
#include "recording/recording_manager.h"
#include "shell/shell.h"

namespace nemba {

namespace {
constexpr const char* restart_refused_while_recording = "Stop the recording before restarting Nemba.";

[[noreturn]] void startup_failure(const std::string& text) {
  log_failure_line(text);
  std::exit(101);
}
}  // namespace

int run(int argc, char** argv, const config::ReleaseSettings& release, std::string test_page_script) {
  // Everything here outlives the shell, which run_shell builds and tears down
  // before it returns; the runtime is joined at the exit event.
  AppState state;
  if (auto created = create_recorder(state); !created) startup_failure(created.error());
  state.updater = create_updater(release);
  const CommandTable commands = app_command_table(state);
  TaskRuntime runtime;

  shell::ShellBuilder builder;
  builder.plugins = {shell::Plugin::opener, shell::Plugin::deep_link, shell::Plugin::notification,
                     shell::Plugin::process};
  builder.test_page_script = std::move(test_page_script);
  builder.hooks.command_handler = [&](AppHandle& app, CommandCall call) {
    return dispatch_command(commands, std::move(call), app, runtime);
  };
  builder.hooks.window_event = [&](AppHandle& app, WindowHandle& window, shell::WindowEvent& event) {
    if (event.kind == shell::WindowEventKind::close_requested &&
        handle_main_close_request(app, state, window.label())) {
      event.prevent_close = true;
    }
    if (event.kind == shell::WindowEventKind::created && window.label() == recording_indicator_label)
      keep_indicator_clear(app, window);
  };
  builder.hooks.end_requested = [&](AppHandle& app) { quit_program(app, state); };
  builder.hooks.setup = [&](AppHandle& app) {
    if (auto setup = setup_hook(app, state); !setup) {
      log_failure_line(setup.error());
      app.exit(101);
    }
  };
  // An update's restart never cuts a recording short.
  builder.hooks.restart_guard = [&]() -> Result<void> {
    if (state.recorder->flags().is_recording.load()) return fail(restart_refused_while_recording);
    return {};
  };
  // The opener shows what "reveal_in_finder" would show, nothing else.
  builder.hooks.reveal_guard = [](AppHandle& app, const std::filesystem::path& path) {
    return check_revealable(app, path);
  };
  builder.hooks.run_event = [&](AppHandle& app, shell::RunEventKind event) {
    if (event == shell::RunEventKind::reopen) handle_reopen(app);
    // The loop has ended (a quit, a restart, the session's end) but the shell
    // still stands: a recording still running is stopped and kept while its
    // live tap may still publish through it; the next start offers it for
    // upload. It is stopped before the commands still running finish, which
    // may take long, and once more after them, in case one of them started
    // it. The meeting detector stops at its next sleep (a tick in progress
    // ends first).
    if (event == shell::RunEventKind::exit) {
      keep_recording_at_exit(state);
      runtime.join();
      keep_recording_at_exit(state);
      state.meeting_detector = {};
    }
  };

  auto built = build_app_context_on_thread(release);
  if (auto* failure = std::get_if<ContextThreadFailure>(&built)) startup_failure(failure->text);
  const config::AppContext context = std::move(std::get<config::AppContext>(built));

  auto status = shell::run_shell(std::move(builder), context, argc, argv);
  if (!status) startup_failure(fmt::format("error while running the application: {}", status.error()));
  return status.value();
}

}  // namespace nemba
