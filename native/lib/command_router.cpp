#include "command_router.h"

#include <exception>

#include <fmt/format.h>

namespace nemba {

const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec& spec : command_table()) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

namespace {
CommandAnswer run_body(const CommandSpec& spec, const CommandCall& call, CommandContext& context) {
  try {
    CommandArgs args(spec.name, call.payload);
    return spec.body(args, context);
  } catch (const std::exception& e) {
    return fail(fmt::format("{} failed: {}", spec.name, e.what()));
  } catch (...) {
    return fail(fmt::format("{} failed", spec.name));
  }
}
}  // namespace

bool dispatch_command(CommandCall call, AppHandle& app, AppState& state, TaskRuntime& runtime) {
  const CommandSpec* spec = find_command(call.name);
  if (spec == nullptr) return false;

  if (spec->placement == Placement::main) {
    CommandContext context{app, state};
    call.resolve(run_body(*spec, call, context));
    return true;
  }

  auto task = [spec, call = std::move(call), &app, &state]() mutable {
    CommandContext context{app, state};
    call.resolve(run_body(*spec, call, context));
  };
  if (spec->placement == Placement::async_pool) {
    runtime.spawn_blocking(std::move(task));
  } else {
    runtime.spawn(std::move(task));
  }
  return true;
}

}  // namespace nemba
