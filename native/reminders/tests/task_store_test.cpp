// The Reminders commands against a real desktop task store (Evolution Data
// Server) on a private session bus. Each test runs in a process of its own.
#include <libecal/libecal.h>

#include <chrono>
#include <map>

#include <gtest/gtest.h>

#include "lib/gobject_ref.h"
#include "lib/tests/fake_app.h"
#include "reminders/reminders_commands.h"
#include "reminders/tests/task_store_fixture.h"

namespace nemba {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Holds the command rows made with one limit, plus a fake app. call runs the body of the row with
// the given name, using the Json as payload, and fails when no row has that name.
struct Commands {
  explicit Commands(std::chrono::milliseconds limit = kTaskStoreLimit) : rows(reminders_commands(limit)) {}
  CommandAnswer call(std::string_view name, Json args) {
    for (const CommandRow& row : rows) {
      if (row.name != name) continue;
      CommandPayload payload{std::move(args)};
      CommandArgs command_args(name, payload);
      CommandContext context{app};
      return row.body(command_args, context);
    }
    return fail("no such row");
  }
  std::vector<CommandRow> rows;
  FakeApp app;
};

// What the default task list holds, read with the store's own client.
struct StoredTodo {
  std::optional<std::string> description;
  std::optional<int> priority;
  std::optional<LocalDateTime> due;
  // True only when the due time has no TZID, is not UTC, is not a date alone and has zero seconds:
  // a floating clock time.
  bool due_is_floating = false;
};

// Reads the list with blocking calls on its own registry and client, apart from the TaskStore
// thread; "#t" matches every object. To-dos are keyed by summary, so a repeated summary keeps the
// last one read.
std::map<std::string, StoredTodo> read_default_task_list() {
  GError* error = nullptr;
  GObjectRef<ESourceRegistry> registry(e_source_registry_new_sync(nullptr, &error));
  if (!registry) throw std::runtime_error(error->message);
  GObjectRef<ESource> source(e_source_registry_ref_default_task_list(registry.get()));
  GObjectRef<EClient> client(
      e_cal_client_connect_sync(source.get(), E_CAL_CLIENT_SOURCE_TYPE_TASKS, guint32(-1), nullptr, &error));
  if (!client) throw std::runtime_error(error->message);
  GSList* objects = nullptr;
  if (!e_cal_client_get_object_list_sync(E_CAL_CLIENT(client.get()), "#t", &objects, nullptr, &error)) {
    throw std::runtime_error(error->message);
  }
  std::map<std::string, StoredTodo> todos;
  for (GSList* at = objects; at != nullptr; at = at->next) {
    auto* component = static_cast<ICalComponent*>(at->data);
    StoredTodo todo;
    // Absent properties leave their fields empty, so a missing description or priority reads as
    // nullopt rather than a default.
    if (const char* text = i_cal_component_get_description(component)) todo.description = text;
    if (GObjectRef<ICalProperty> p{i_cal_component_get_first_property(component, I_CAL_PRIORITY_PROPERTY)}) {
      todo.priority = i_cal_property_get_priority(p.get());
    }
    if (GObjectRef<ICalProperty> p{i_cal_component_get_first_property(component, I_CAL_DUE_PROPERTY)}) {
      GObjectRef<ICalTime> due(i_cal_property_get_due(p.get()));
      todo.due = LocalDateTime{i_cal_time_get_year(due.get()), i_cal_time_get_month(due.get()),
                               i_cal_time_get_day(due.get()), i_cal_time_get_hour(due.get()),
                               i_cal_time_get_minute(due.get())};
      GObjectRef<ICalParameter> zone{i_cal_property_get_first_parameter(p.get(), I_CAL_TZID_PARAMETER)};
      todo.due_is_floating = !zone && !i_cal_time_is_utc(due.get()) && !i_cal_time_is_date(due.get()) &&
                             i_cal_time_get_second(due.get()) == 0;
    }
    todos[i_cal_component_get_summary(component)] = todo;
  }
  // The list holds a reference to each component; g_object_unref releases each as the list is
  // freed.
  g_slist_free_full(objects, g_object_unref);
  return todos;
}

// Adds three reminders: quotes and a backslash in a title, a UTF-8 dash and a newline in notes,
// both due-text forms, empty notes and priority 0. It then reads them back with the store's own
// client.
TEST(TaskStore, RemindersAddedThroughTheCommandAreReadBackWithTheirFields) {
  testing::TaskStoreFixture store;
  store.start_store();
  Commands commands;
  EXPECT_EQ(std::get<Json>(commands.call("reminders_available", Json::object()).value()), Json(true));

  const Json reminders[] = {
      {{"title", "Send the \"deck\" to C:\\shared"},
       {"notes", "Slides 3–5\nand the budget; finance, too"},
       {"dueIso", "2025-03-14T09:30:00.000Z"},
       {"priority", 1}},
      {"Call back", "", "2025-03-14 17:05", nullptr},
      {{"title", "Book a room"}, {"dueIso", "2025-03-14"}, {"priority", 0}},
  };
  for (const Json& reminder : reminders) {
    CommandAnswer answer = commands.call("add_task_to_reminders", {{"reminder", reminder}});
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(std::get<Json>(answer.value()), Json(true));
  }

  auto todos = read_default_task_list();
  ASSERT_EQ(todos.size(), 3u);
  const StoredTodo& deck = todos.at("Send the \"deck\" to C:\\shared");
  EXPECT_EQ(deck.description, "Slides 3–5\nand the budget; finance, too");
  EXPECT_EQ(deck.priority, 1);
  EXPECT_EQ(deck.due, (LocalDateTime{2025, 3, 14, 9, 30}));  // the clock time as written, not shifted
  EXPECT_TRUE(deck.due_is_floating);

  const StoredTodo& call = todos.at("Call back");
  EXPECT_EQ(call.description, std::nullopt);
  EXPECT_EQ(call.priority, std::nullopt);
  EXPECT_EQ(call.due, (LocalDateTime{2025, 3, 14, 17, 5}));
  EXPECT_TRUE(call.due_is_floating);

  const StoredTodo& room = todos.at("Book a room");
  EXPECT_EQ(room.priority, 0);
  // A date alone gives no due time, so the stored to-do carries no DUE property at all.
  EXPECT_EQ(room.due, std::nullopt);
}

// With only the bus running, nothing owns the store's names and the bus starts nothing. The add
// therefore fails with the no-task-list message, and reminders_available still answers true.
TEST(TaskStore, WithoutTheStoreAReminderAnswersTheErrorWellWithinTheLimit) {
  testing::TaskStoreFixture bus_only;
  Commands commands;
  auto started = Clock::now();
  CommandAnswer answer = commands.call("add_task_to_reminders", {{"reminder", {{"title", "t"}}}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(),
            "Task list error: the desktop's task store has no task list (is Evolution Data Server running?)");
  EXPECT_EQ(std::get<Json>(commands.call("reminders_available", Json::object()).value()), Json(true));
  // The whole call, failure included, must end before the limit.
  EXPECT_LT(Clock::now() - started, kTaskStoreLimit);
}

// A store that keeps its name on the bus but answers nothing is given up on at the limit.
TEST(TaskStore, AStoreThatDoesNotAnswerIsGivenUpOnAtTheLimit) {
  testing::TaskStoreFixture store;
  store.start_store();
  // Frozen processes keep their bus names, so the calls reach them and wait; only the limit ends
  // the wait.
  store.freeze_store();
  // A 2 s limit keeps the test short; the message names the limit in whole seconds.
  Commands commands(2s);
  auto started = Clock::now();
  CommandAnswer answer = commands.call("add_task_to_reminders", {{"reminder", {{"title", "t"}}}});
  auto waited = Clock::now() - started;
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Task list error: the desktop's task store did not answer within 2 seconds");
  // At least the limit and well under 10 s: the caller is released on time while the cancelled
  // steps end on the store's thread.
  EXPECT_GE(waited, 2s);
  EXPECT_LT(waited, 10s);
}

}  // namespace
}  // namespace nemba
