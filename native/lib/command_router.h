#pragma once
// The mechanics of the program's named commands: a table of rows (name,
// where the body runs, the body) and the dispatch that runs a call's body and
// hands its answer back. Which commands exist is the composition root's
// business: each feature contributes its rows.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/app_handle.h"
#include "lib/command.h"
#include "lib/command_args.h"
#include "lib/task_runtime.h"

namespace nemba {

enum class Placement {
  main,        // runs on the main thread before dispatch returns
  async,       // runs as a task on the asynchronous workers
  async_pool,  // runs on the blocking-work pool (file and other long synchronous work)
};

struct CommandContext {
  AppHandle& app;
};

using CommandBody = std::function<CommandAnswer(const CommandArgs& args, CommandContext& context)>;

struct CommandRow {
  std::string_view name;  // a literal: the table never owns the text
  Placement placement;
  CommandBody body;
};

class CommandTable {
 public:
  // Appends one feature's rows, in their order.
  void add(std::vector<CommandRow> rows);
  // Null for a name that is not in the table.
  const CommandRow* find(std::string_view name) const;
  std::span<const CommandRow> rows() const { return rows_; }

 private:
  std::vector<CommandRow> rows_;
};

// True when the name is in the table; the call is then answered exactly once:
// before dispatch returns for `main` rows, otherwise from the main loop
// (AppHandle::run_on_main) once the body has run on its workers. False for any
// other name: the shell rejects the call itself.
bool dispatch_command(const CommandTable& table, CommandCall call, AppHandle& app, TaskRuntime& runtime);

// The shell's rejection text for a name that is not a command.
std::string command_not_found(std::string_view name);

// Shorthand for bodies.
inline CommandAnswer json_answer(Json value) { return CommandValue{std::move(value)}; }
inline CommandAnswer bytes_answer(std::vector<std::uint8_t> bytes) {
  return CommandValue{RawBytes{std::move(bytes)}};
}

// A fallible step as the answer: its error text, else null.
inline CommandAnswer answer_of(const Result<void>& result) {
  if (!result) return fail(result.error());
  return json_answer(nullptr);
}

// A fallible step as the answer: its error text, else its value as JSON,
// through `to_json` when the value has no conversion of its own.
template <class T>
CommandAnswer answer_of(const Result<T>& result) {
  if (!result) return fail(result.error());
  return json_answer(Json(result.value()));
}

template <class T>
CommandAnswer answer_of(const Result<T>& result, Json (*to_json)(const std::type_identity_t<T>&)) {
  if (!result) return fail(result.error());
  return json_answer(to_json(result.value()));
}

}  // namespace nemba
