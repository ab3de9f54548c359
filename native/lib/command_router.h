#pragma once
// The one handler of the program's named commands: which names exist, where
// each runs, and how its answer travels back.
#include <span>
#include <string_view>

#include "app_handle.h"
#include "app_state.h"
#include "command.h"
#include "command_args.h"
#include "task_runtime.h"

namespace nemba {

enum class Placement {
  main,        // runs on the main thread before dispatch returns
  async,       // runs as a task on the asynchronous workers
  async_pool,  // async, with its work on the blocking-work pool
};

struct CommandContext {
  AppHandle& app;
  AppState& state;
};

using CommandBody = CommandAnswer (*)(const CommandArgs& args, CommandContext& context);

struct CommandRow {
  std::string_view name;
  Placement placement;
  CommandBody body;
};

// Every registered command, in the order of the command table.
std::span<const CommandRow> command_table();

const CommandRow* find_command(std::string_view name);

// True when the name is one of ours; the call is then answered (now or later).
// False for any other name: the shell rejects the call itself.
bool dispatch_command(CommandCall call, AppHandle& app, AppState& state, TaskRuntime& runtime);

// The shell's rejection text for a name that is not a command.
std::string command_not_found(std::string_view name);

// Shorthand for bodies.
inline CommandAnswer json_answer(Json value) { return CommandValue{std::move(value)}; }
inline CommandAnswer bytes_answer(std::vector<std::uint8_t> bytes) { return CommandValue{RawBytes{std::move(bytes)}}; }

}  // namespace nemba
