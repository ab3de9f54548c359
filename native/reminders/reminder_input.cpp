/*
 * Decodes the "reminder" argument into a ReminderInput. An object is read by key and an array by
 * position. Both send each value, with its index in kKeys, through read_field, which picks the
 * reader for that slot. Failures come back as deserialiser-style messages.
 */
#include "reminders/reminder_input.h"

#include <algorithm>

#include <fmt/format.h>

#include "lib/command_args.h"

namespace nemba {
namespace {

constexpr std::string_view kStruct = "struct ReminderInput";
constexpr std::size_t kFieldCount = 4;

Result<std::string> read_text(const Json& value) {
  if (!value.is_string()) return fail(describe_unexpected(value, "a string"));
  return value.get<std::string>();
}

Result<std::optional<std::string>> read_optional_text(const Json& value) {
  // A null notes or dueIso value leaves the field empty rather than failing.
  if (value.is_null()) return std::optional<std::string>{};
  auto text = read_text(value);
  if (!text) return Error{text.error()};
  return std::optional<std::string>{std::move(text.value())};
}

Result<std::optional<std::uint8_t>> read_optional_priority(const Json& value) {
  if (value.is_null()) return std::optional<std::uint8_t>{};
  if (!value.is_number_integer()) return fail(describe_unexpected(value, "u8"));
  // Unsigned integers are checked as uint64 and signed ones as int64, so -1 and 256 are both
  // rejected. For 256 the message is "invalid value: integer `256`, expected u8".
  bool in_range = value.is_number_unsigned()
                      ? value.get<std::uint64_t>() <= 255
                      : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 255;
  if (!in_range) return fail(fmt::format("invalid value: integer `{}`, expected u8", value.dump()));
  return std::optional<std::uint8_t>{value.get<std::uint8_t>()};
}

// Reads field `index` (in the order of the keys) into its slot; a value of the
// wrong type gives the message.
Result<void> read_field(std::size_t index, const Json& value, ReminderInput& input) {
  switch (index) {
    case 0: {
      auto title = read_text(value);
      if (!title) return Error{title.error()};
      input.title = std::move(title.value());
      return {};
    }
    case 1: {
      auto notes = read_optional_text(value);
      if (!notes) return Error{notes.error()};
      input.notes = std::move(notes.value());
      return {};
    }
    case 2: {
      auto due = read_optional_text(value);
      if (!due) return Error{due.error()};
      input.due_iso = std::move(due.value());
      return {};
    }
    // Index 3, priority; callers pass only 0 to 3.
    default: {
      auto priority = read_optional_priority(value);
      if (!priority) return Error{priority.error()};
      input.priority = priority.value();
      return {};
    }
  }
}

constexpr std::string_view kKeys[kFieldCount] = {"title", "notes", "dueIso", "priority"};

// Keys in the order given; unknown keys are ignored, also when repeated; a
// missing optional key is null.
Result<ReminderInput> from_object(const Json& object, std::span<const std::string> repeated) {
  ReminderInput input;
  bool has_title = false;
  for (const auto& [key, value] : object.items()) {
    for (std::size_t index = 0; index < kFieldCount; ++index) {
      if (key != kKeys[index]) continue;
      // A known key fails as a duplicate only when the caller's `repeated` list names it, because
      // the parsed object keeps one value per key.
      if (std::ranges::find(repeated, key) != repeated.end())
        return fail(fmt::format("duplicate field `{}`", key));
      if (auto read = read_field(index, value, input); !read) return Error{read.error()};
      // Only title is required; a missing notes, dueIso or priority stays empty.
      if (index == 0) has_title = true;
    }
  }
  if (!has_title) return fail("missing field `title`");
  return input;
}

// Exactly four elements, in the order of the keys above.
Result<ReminderInput> from_array(const Json& array) {
  ReminderInput input;
  for (std::size_t index = 0; index < kFieldCount; ++index) {
    // A short array fails when the loop reaches its end. With three elements, the first three are
    // read and then "invalid length 3, expected struct ReminderInput with 4 elements" is returned.
    // A bad value in an earlier element is reported first.
    if (index == array.size()) {
      return fail(
          fmt::format("invalid length {}, expected {} with {} elements", index, kStruct, kFieldCount));
    }
    if (auto read = read_field(index, array[index], input); !read) return Error{read.error()};
  }
  // An array that is too long is rejected only after all four elements have read well. Five
  // elements give "invalid length 5, expected fewer elements in array".
  if (array.size() > kFieldCount) {
    return fail(fmt::format("invalid length {}, expected fewer elements in array", array.size()));
  }
  return input;
}

}  // namespace

Result<ReminderInput> decode_reminder_input(const Json& value, std::span<const std::string> repeated) {
  if (value.is_object()) return from_object(value, repeated);
  if (value.is_array()) return from_array(value);
  // A string, number, boolean or null is reported as not being the struct.
  return fail(describe_unexpected(value, kStruct));
}

}  // namespace nemba
