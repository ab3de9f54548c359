#include "reminders/reminders_commands.h"

#include "lib/log.h"
#include "lib/path_text.h"

namespace nemba {
namespace {

constexpr std::string_view kErrorPrefix = "Task list error: ";

Result<ReminderInput> reminder_argument(const CommandArgs& args) {
  auto value = args.value("reminder");
  if (!value) return Error{value.error()};
  auto reminder = decode_reminder_input(value.value(), args.repeated_in("reminder"));
  if (!reminder) return args.invalid("reminder", reminder.error());
  return reminder;
}

}  // namespace

TodoItem todo_for(const ReminderInput& reminder) {
  TodoItem item{reminder.title, std::nullopt, std::nullopt, std::nullopt};
  if (reminder.notes && !reminder.notes->empty()) item.description = reminder.notes;
  if (reminder.priority) item.priority = *reminder.priority;
  if (reminder.due_iso) {
    if (auto fields = due_fields(*reminder.due_iso)) item.due = local_date_time(*fields);
    if (!item.due)
      log_progress("[Reminders] due time {} cannot be read; the reminder has no due date",
                   quoted_literal(*reminder.due_iso));
  }
  return item;
}

std::vector<CommandRow> reminders_commands(std::chrono::milliseconds limit) {
  // Adding waits on the task store over the session bus: the blocking pool,
  // never the main loop. The store's thread starts at first use.
  auto store = std::make_shared<TaskStore>();
  // Yes without asking the store: a store that cannot take a reminder says so
  // when one is added.
  auto available = [](const CommandArgs&, CommandContext&) -> CommandAnswer { return json_answer(true); };
  auto add = [store, limit](const CommandArgs& args, CommandContext&) -> CommandAnswer {
    auto reminder = reminder_argument(args);
    if (!reminder) return Error{reminder.error()};
    auto list = store->add_to_default_task_list(todo_for(reminder.value()), limit);
    if (!list) {
      log_failure("[Reminders] adding a reminder failed: {}", list.error());
      return fail(std::string(kErrorPrefix) + list.error());
    }
    log_progress("[Reminders] reminder added to the task list {}", quoted_literal(list.value()));
    return json_answer(true);
  };
  return {
      {"reminders_available", Placement::main, available},
      {"add_task_to_reminders", Placement::async_pool, add},
  };
}

}  // namespace nemba
