// nemba-driver: every named command of the program, from a script.
// One JSON request per line on standard input; one answer line per request,
// in order, on standard output; events as they happen; logs on standard error.
// With --catalogue it prints the bridge's catalogue (catalogue.h) and exits.
#include <exception>
#include <future>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "app/app_commands.h"
#include "app/app_context_thread.h"
#include "app/catalogue.h"
#include "app/driver_app.h"
#include "app/updater_setup.h"
#include "lib/log.h"
#include "recording/recording_manager.h"

namespace nemba {
namespace {

int drive(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--catalogue") {
    // Only the names are read: no recorder, no context.
    std::cout << bridge_catalogue(app_command_table(AppState{})).dump() << std::endl;
    return 0;
  }
  if (argc > 1) {
    std::cerr << "usage: nemba-driver [--catalogue]" << std::endl;
    return 2;
  }
  send_progress_to_stderr(true);

  const config::ReleaseSettings release = config::release_settings();
  auto built = build_app_context_on_thread(release);
  if (auto* failure = std::get_if<ContextThreadFailure>(&built)) {
    log_failure_line(failure->text);
    return 101;
  }
  const auto& context = std::get<config::AppContext>(built);

  AppState state;
  if (auto created = create_recorder(state); !created) {
    log_failure_line(created.error());
    return 101;
  }
  state.updater = create_updater(release);
  const CommandTable commands = app_command_table(state);
  LineWriter writer(stdout);
  OrderedOutput output(writer);
  MainQueue main_queue;
  DriverApp app(context.identifier, output, main_queue);
  TaskRuntime runtime;

  std::thread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      main_queue.post([&, line] {
        std::uint64_t slot = output.reserve();
        auto request = parse_driver_request(line);
        if (!request) {
          output.answer(slot, driver_answer_line(Error{request.error()}));
          return;
        }
        std::string name = request.value().command;
        CommandCall call{
            name, std::move(request.value().payload), "main",
            [&output, slot](const CommandAnswer& answer) { output.answer(slot, driver_answer_line(answer)); },
            std::move(request.value().repeated_keys)};
        if (!dispatch_command(commands, std::move(call), app, runtime)) {
          output.answer(slot, driver_answer_line(Error{command_not_found(name)}));
        }
      });
    }
    // End of input: once the queued requests have been dispatched and every
    // answer is out, stop.
    std::promise<void> dispatched;
    main_queue.post([&] { dispatched.set_value(); });
    dispatched.get_future().wait();
    output.wait_all_answered();
    main_queue.stop();
  });

  main_queue.run();
  reader.join();
  output.wait_all_answered();
  runtime.join();
  (void)state.recorder->discard();
  writer.close();
  return app.exit_code().value_or(0);
}

}  // namespace
}  // namespace nemba

int main(int argc, char** argv) {
  try {
    return nemba::drive(argc, argv);
  } catch (const std::exception& e) {
    // Only a failure to start a thread or to allocate gets here.
    nemba::log_failure("nemba-driver: {}", e.what());
    return 101;
  }
}
