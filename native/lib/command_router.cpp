/*
 * Looks up a call's name in a table of rows, runs the row's body where its placement says, and
 * answers the call through its resolve callback. run_body builds the arguments and context, and
 * turns any exception into a failed answer, so a throwing body still answers. Main rows answer
 * before dispatch returns. Other rows run as tasks and hand their answer back through the main
 * loop.
 */
#include "lib/command_router.h"

#include <exception>
#include <memory>

#include <fmt/format.h>

namespace nemba {

void CommandTable::add(std::vector<CommandRow> rows) {
  for (CommandRow& row : rows) rows_.push_back(std::move(row));
}

// A linear search where the first matching row wins, so a name added twice keeps the earlier row.
const CommandRow* CommandTable::find(std::string_view name) const {
  for (const CommandRow& row : rows_) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

namespace {
CommandAnswer run_body(std::string_view name, const CommandBody& body, const CommandCall& call,
                       AppHandle& app) {
  try {
    CommandArgs args(name, call.payload, call.repeated_keys);
    CommandContext context{app};
    return body(args, context);
  } catch (const std::exception& e) {
    return fail(fmt::format("{} failed: {}", name, e.what()));
  } catch (...) {
    return fail(fmt::format("{} failed", name));
  }
}
}  // namespace

bool dispatch_command(const CommandTable& table, CommandCall call, AppHandle& app, TaskRuntime& runtime) {
  const CommandRow* row = table.find(call.name);
  if (row == nullptr) return false;

  if (row->placement == Placement::main) {
    call.resolve(run_body(row->name, row->body, call, app));
    return true;
  }

  // The task keeps its own copy of the body, so it never refers back to the table.
  auto task = [name = row->name, body = row->body, call = std::move(call), &app]() mutable {
    // The body runs on the worker; only resolve itself runs on the main thread.
    auto answer = std::make_shared<CommandAnswer>(run_body(name, body, call, app));
    app.run_on_main([resolve = std::move(call.resolve), answer] { resolve(std::move(*answer)); });
  };
  // async_pool goes to the blocking pool; every other non-main placement (async) goes to the
  // asynchronous workers.
  if (row->placement == Placement::async_pool) {
    runtime.spawn_blocking(std::move(task));
  } else {
    runtime.spawn(std::move(task));
  }
  return true;
}

}  // namespace nemba
