#pragma once
// The argument "reminder" of "add_task_to_reminders": an object with the
// keys "title", "notes", "dueIso" and "priority", or an array of the four
// values in that order.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "lib/json.h"
#include "lib/result.h"

namespace nemba {

struct ReminderInput {
  std::string title;
  std::optional<std::string> notes;
  std::optional<std::string> due_iso;
  std::optional<std::uint8_t> priority;
};

// The error text is the deserialiser's message ("missing field `title`",
// "duplicate field `title`", "invalid length 3, expected struct ReminderInput
// with 4 elements", ...); the argument layer puts it into its own error.
// `repeated` names the keys that the object's text gave more than once.
Result<ReminderInput> decode_reminder_input(const Json& value, std::span<const std::string> repeated = {});

}  // namespace nemba
