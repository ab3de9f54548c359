#include "command_router.h"

#include <exception>

#include <fmt/format.h>

namespace nemba {

const CommandRow* find_command(std::string_view name) {
  for (const CommandRow& row : command_table()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

namespace {
CommandAnswer run_body(const CommandRow& row, const CommandCall& call, CommandContext& context) {
  try {
    CommandArgs args(row.name, call.payload);
    return row.body(args, context);
  } catch (const std::exception& e) {
    return fail(fmt::format("{} failed: {}", row.name, e.what()));
  } catch (...) {
    return fail(fmt::format("{} failed", row.name));
  }
}
}  // namespace

bool dispatch_command(CommandCall call, AppHandle& app, AppState& state, TaskRuntime& runtime) {
  const CommandRow* row = find_command(call.name);
  if (row == nullptr) return false;

  if (row->placement == Placement::main) {
    CommandContext context{app, state};
    call.resolve(run_body(*row, call, context));
    return true;
  }

  auto task = [row, call = std::move(call), &app, &state]() mutable {
    CommandContext context{app, state};
    call.resolve(run_body(*row, call, context));
  };
  if (row->placement == Placement::async_pool) {
    runtime.spawn_blocking(std::move(task));
  } else {
    runtime.spawn(std::move(task));
  }
  return true;
}

}  // namespace nemba
