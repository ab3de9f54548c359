// The reminder argument: its two forms, the argument errors the call answers
// before the task store is touched, and what a reminder becomes as a to-do.
#include "reminders/reminder_input.h"

#include <gtest/gtest.h>

#include "lib/json_text.h"
#include "lib/tests/fake_app.h"
#include "reminders/reminders_commands.h"

namespace nemba {
namespace {

// Throwing makes a missing or renamed row fail the test at once, instead of letting later checks
// run against the wrong row.
const CommandRow& add_row(const std::vector<CommandRow>& rows) {
  for (const CommandRow& row : rows) {
    if (row.name == "add_task_to_reminders") return row;
  }
  throw std::logic_error("no add_task_to_reminders row");
}

// Runs each malformed payload through the command's own body and checks that the answer is the
// argument error: a fixed prefix naming the key and command, then the decoder's reason.
TEST(ReminderArguments, EachBadArgumentAnswersItsErrorBeforeTheStoreIsTouched) {
  struct Case {
    CommandPayload payload;
    std::string reason;
  };
  // Both an empty object and one without the reminder key answer this; a title at the top level is
  // not read as the reminder.
  const std::string missing_key = "command add_task_to_reminders missing required key reminder";
  // The array form must have exactly four elements. Zero and three elements answer the struct's
  // length error, and five answer the fewer-elements one. Priorities must be integers from 0 to
  // 255.
  const Case cases[] = {
      {Json::object(), missing_key},
      {Json{{"title", "x"}}, missing_key},
      {RawBytes{{1, 2}},
       "command add_task_to_reminders expected a value for key reminder but the IPC call used a bytes "
       "payload"},
      {Json{{"reminder", Json::object()}}, "missing field `title`"},
      {Json{{"reminder", {{"notes", "n"}, {"dueIso", nullptr}}}}, "missing field `title`"},
      {Json{{"reminder", {{"title", 5}}}}, "invalid type: integer `5`, expected a string"},
      {Json{{"reminder", {{"title", nullptr}}}}, "invalid type: null, expected a string"},
      {Json{{"reminder", {{"title", "t"}, {"notes", true}}}},
       "invalid type: boolean `true`, expected a string"},
      {Json{{"reminder", {{"title", "t"}, {"dueIso", Json::array()}}}},
       "invalid type: sequence, expected a string"},
      {Json{{"reminder", {{"title", "t"}, {"priority", 256}}}}, "invalid value: integer `256`, expected u8"},
      {Json{{"reminder", {{"title", "t"}, {"priority", -1}}}}, "invalid value: integer `-1`, expected u8"},
      {Json{{"reminder", {{"title", "t"}, {"priority", 1.5}}}},
       "invalid type: floating point `1.5`, expected u8"},
      {Json{{"reminder", {{"title", "t"}, {"priority", "3"}}}}, "invalid type: string \"3\", expected u8"},
      {Json{{"reminder", Json::array()}}, "invalid length 0, expected struct ReminderInput with 4 elements"},
      {Json{{"reminder", {"t", nullptr, nullptr}}},
       "invalid length 3, expected struct ReminderInput with 4 elements"},
      {Json{{"reminder", {"t", nullptr, nullptr, nullptr, 1}}},
       "invalid length 5, expected fewer elements in array"},
      {Json{{"reminder", {5, nullptr, nullptr, nullptr}}}, "invalid type: integer `5`, expected a string"},
      {Json{{"reminder", {"t", nullptr, nullptr, 300}}}, "invalid value: integer `300`, expected u8"},
      {Json{{"reminder", "buy milk"}}, "invalid type: string \"buy milk\", expected struct ReminderInput"},
      {Json{{"reminder", nullptr}}, "invalid type: null, expected struct ReminderInput"},
  };
  // A limit of zero: a call that reached the store would answer the time-out instead.
  auto rows = reminders_commands(std::chrono::milliseconds{0});
  const CommandRow& add = add_row(rows);
  FakeApp app;
  CommandContext context{app};
  for (const Case& c : cases) {
    CommandArgs args("add_task_to_reminders", c.payload);
    CommandAnswer answer = add.body(args, context);
    ASSERT_FALSE(answer.ok()) << c.reason;
    // Equality on the whole text also rejects any answer that came from the store rather than from
    // the decoder.
    EXPECT_EQ(answer.error(), "invalid args `reminder` for command `add_task_to_reminders`: " + c.reason);
  }
}

// Starts from raw text because a Json built in code cannot hold a key twice; parse_json_text
// reports the repeats beside the value.
TEST(ReminderArguments, AFieldGivenTwiceIsRefusedInTheOrderOfTheText) {
  struct Case {
    const char* text;
    std::string reason;  // empty: accepted, with the title below
    std::string title;
  };
  const Case cases[] = {
      {R"({"reminder":{"title":"a","title":"b"}})", "duplicate field `title`", ""},
      {R"({"reminder":{"title":"a","notes":"n","notes":null}})", "duplicate field `notes`", ""},
      {R"({"reminder":{"priority":1,"title":"a","dueIso":null,"priority":2}})", "duplicate field `priority`",
       ""},
      {R"({"reminder":{"dueIso":"x","title":"a","dueIso":"y"}})", "duplicate field `dueIso`", ""},
      // The repeat is met before its value would be read.
      {R"({"reminder":{"title":"a","title":5}})", "duplicate field `title`", ""},
      // Fields are read in order: an earlier bad one answers first.
      {R"({"reminder":{"notes":5,"title":"a","title":"b"}})", "invalid type: integer `5`, expected a string",
       ""},
      // Unknown keys are ignored, repeated or not; so are repeats outside the reminder.
      {R"({"reminder":{"title":"a","urgency":"x","urgency":"y"}})", "", "a"},
      {R"({"reminder":{"title":"a"},"other":{"title":"b","title":"c"}})", "", "a"},
      {R"({"reminder":{"title":"a"},"reminder":{"title":"b"}})", "", "b"},
      {R"({"reminder":{"title":"a","x":{"title":1,"title":2}}})", "", "a"},
  };
  auto rows = reminders_commands(std::chrono::milliseconds{0});
  const CommandRow& add = add_row(rows);
  FakeApp app;
  CommandContext context{app};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each text must parse; a repeated key is not a parse error, only something reported.
    auto parsed = parse_json_text(c.text);
    ASSERT_TRUE(parsed);
    CommandPayload payload{parsed->value};
    // The repeats travel with the payload so the command can refuse a field given twice inside the
    // reminder.
    CommandArgs args("add_task_to_reminders", payload, parsed->repeated_keys);
    // Accepted cases decode the reminder directly instead of running the body, which would go on
    // to the store. The title shows which value won: for a repeated top-level reminder, the last
    // one.
    if (c.reason.empty()) {
      // repeated_in looks only at the reminder's value; the cases show that repeats under other
      // keys or in nested objects are not counted.
      auto input = decode_reminder_input(args.value("reminder").value(), args.repeated_in("reminder"));
      ASSERT_TRUE(input.ok()) << input.error();
      EXPECT_EQ(input.value().title, c.title);
      continue;
    }
    // Refused cases go through the command body, so the full error text, prefix included, is
    // checked.
    CommandAnswer answer = add.body(args, context);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "invalid args `reminder` for command `add_task_to_reminders`: " + c.reason);
  }
}

// The array form's elements are title, notes, dueIso and priority, in that order; both forms must
// decode to the same fields, with priority reaching both ends of the u8 range, 0 and 255.
TEST(ReminderArguments, ObjectAndArrayFormsCarryTheSameFields) {
  struct Case {
    Json value;
    std::string title;
    std::optional<std::string> notes;
    std::optional<std::string> due_iso;
    std::optional<std::uint8_t> priority;
  };
  const Case cases[] = {
      {{{"title", "Call Ana"},
        {"notes", "re: budget"},
        {"dueIso", "2025-03-14T09:30:00.000Z"},
        {"priority", 5}},
       "Call Ana",
       "re: budget",
       "2025-03-14T09:30:00.000Z",
       5},
      {{"Call Ana", "re: budget", "2025-03-14T09:30:00.000Z", 5},
       "Call Ana",
       "re: budget",
       "2025-03-14T09:30:00.000Z",
       5},
      // Missing optional keys are null; unknown keys are ignored.
      {{{"title", ""}, {"urgency", "high"}}, "", std::nullopt, std::nullopt, std::nullopt},
      {{"t", nullptr, nullptr, nullptr}, "t", std::nullopt, std::nullopt, std::nullopt},
      {{{"title", "t"}, {"priority", 0}}, "t", std::nullopt, std::nullopt, 0},
      {{{"title", "t"}, {"priority", 255}, {"notes", nullptr}}, "t", std::nullopt, std::nullopt, 255},
  };
  for (const Case& c : cases) {
    auto input = decode_reminder_input(c.value);
    ASSERT_TRUE(input.ok()) << c.value.dump() << ": " << input.error();
    EXPECT_EQ(input.value().title, c.title);
    EXPECT_EQ(input.value().notes, c.notes);
    EXPECT_EQ(input.value().due_iso, c.due_iso);
    EXPECT_EQ(input.value().priority, c.priority) << c.value.dump();
  }
}

TEST(ReminderTodo, NotesOnlyWhenNotEmptyPriorityAsGivenDueOnlyWhenReadable) {
  struct Case {
    Json reminder;
    std::optional<std::string> description;
    std::optional<int> priority;
    std::optional<LocalDateTime> due;
  };
  const std::vector<Case> cases = {
      {{"a", "body", "2025-03-14T09:30:00.000Z", 9}, "body", 9, LocalDateTime{2025, 3, 14, 9, 30}},
      {{"a", "", nullptr, 0}, std::nullopt, 0, std::nullopt},
      {{"a", nullptr, "2025-03-14", nullptr}, std::nullopt, std::nullopt, std::nullopt},
      {{"a", nullptr, "2025-02-30T09:30", nullptr}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    auto input = decode_reminder_input(c.reminder);
    ASSERT_TRUE(input.ok()) << input.error();
    TodoItem item = todo_for(input.value());
    EXPECT_EQ(item.summary, "a");
    EXPECT_EQ(item.description, c.description) << c.reminder.dump();
    EXPECT_EQ(item.priority, c.priority) << c.reminder.dump();
    EXPECT_EQ(item.due, c.due) << c.reminder.dump();
  }
}

}  // namespace
}  // namespace nemba
