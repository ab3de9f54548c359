#pragma once
// The Reminders bridge's commands: "reminders_available" and
// "add_task_to_reminders". There is no Reminders application here: a
// reminder becomes a to-do in the default task list of the desktop's shared
// task store (task_store.h).
#include <chrono>
#include <vector>

#include "lib/command_router.h"
#include "reminders/reminder_input.h"
#include "reminders/task_store.h"

namespace nemba {

// How long a command waits for the task store before it answers an error.
inline constexpr std::chrono::milliseconds kTaskStoreLimit{30000};

std::vector<CommandRow> reminders_commands(std::chrono::milliseconds limit = kTaskStoreLimit);

// The to-do a reminder becomes: notes only when not empty, the due time only
// when it can be read (otherwise the reminder simply has none).
TodoItem todo_for(const ReminderInput& reminder);

}  // namespace nemba
