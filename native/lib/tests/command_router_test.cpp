/*
 * Checks dispatch_command against a small CommandTable. Names not in the table are declined
 * without an answer. Main rows answer on the calling thread before dispatch returns. Async and
 * pool rows run elsewhere and deliver their answer through the app's run_on_main, which FakeApp's
 * blockable main loop makes observable. Further checks cover repeated JSON keys reaching the body
 * and how answer_of turns a Result into an answer.
 */
#include "lib/command_router.h"

#include <chrono>
#include <future>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "lib/tests/fake_app.h"

namespace nemba {
namespace {

// A table with one row per placement; each body answers the thread it ran on.
CommandTable placement_table() {
  // Every row shares this body, so its answer reports which thread the row's placement chose.
  auto thread_answer = [](const CommandArgs&, CommandContext&) -> CommandAnswer {
    std::ostringstream id;
    id << std::this_thread::get_id();
    return json_answer(id.str());
  };
  CommandTable table;
  table.add({{"on_main", Placement::main, thread_answer}, {"on_workers", Placement::async, thread_answer}});
  // The throwing row checks that an exception in a body becomes an error answer named after the
  // command.
  table.add({{"on_pool", Placement::async_pool, thread_answer},
             {"throws", Placement::async, [](const CommandArgs&, CommandContext&) -> CommandAnswer {
                throw std::runtime_error("broken");
              }}});
  return table;
}

std::string this_thread_text() {
  std::ostringstream id;
  id << std::this_thread::get_id();
  return id.str();
}

TEST(CommandRouter, UnknownNamesAreLeftToTheShell) {
  FakeApp app;
  TaskRuntime runtime;
  const CommandTable table = placement_table();
  // Look-up is exact: a different case, a trailing space, an empty name or a plugin-style name are
  // all unknown, and dispatch returns false without calling the callback.
  for (const char* name : {"On_main", "on_main ", "", "plugin:window|show"}) {
    bool answered = false;
    CommandCall call{name, Json::object(), "main", [&](const CommandAnswer&) { answered = true; }};
    EXPECT_FALSE(dispatch_command(table, std::move(call), app, runtime)) << name;
    EXPECT_FALSE(answered);
  }
  EXPECT_EQ(command_not_found("Start_recording"), "Command Start_recording not found");
}

TEST(CommandRouter, RowsRunWhereTheySayAndAnswerOnTheMainLoop) {
  FakeApp app;
  TaskRuntime runtime;
  const CommandTable table = placement_table();
  EXPECT_EQ(table.rows().size(), 4u);
  EXPECT_EQ(table.find("on_pool")->placement, Placement::async_pool);
  EXPECT_EQ(table.find("missing"), nullptr);

  std::optional<CommandAnswer> main_answer;
  dispatch_command(table,
                   {"on_main", Json::object(), "main", [&](const CommandAnswer& a) { main_answer = a; }}, app,
                   runtime);
  ASSERT_TRUE(main_answer) << "a main row answers before dispatch returns";
  // A main row runs on the dispatching thread, so its thread id equals this one.
  EXPECT_EQ(std::get<Json>(main_answer->value()), this_thread_text());

  // Off the main thread: the body runs while the main loop is blocked, and its
  // answer waits for the loop to turn.
  for (const char* name : {"on_workers", "on_pool", "throws"}) {
    SCOPED_TRACE(name);
    // With the loop blocked, run_on_main queues the answer, so the test can see it wait.
    app.block_main_loop();
    std::promise<CommandAnswer> answer;
    std::promise<std::thread::id> answered_on;
    CommandCall call{name, Json::object(), "main", [&](CommandAnswer a) {
                       answered_on.set_value(std::this_thread::get_id());
                       answer.set_value(std::move(a));
                     }};
    ASSERT_TRUE(dispatch_command(table, std::move(call), app, runtime));
    // Polls for up to about five seconds for the worker to queue its answer.
    for (int i = 0; i < 5000 && app.waiting_main_tasks() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(app.waiting_main_tasks(), 1u);
    app.turn_main_loop();
    // Turning the loop here runs the callback on this thread, so the answer was delivered through
    // the main loop.
    EXPECT_EQ(answered_on.get_future().get(), std::this_thread::get_id());
    CommandAnswer got = answer.get_future().get();
    if (std::string_view(name) == "throws") {
      // The runtime_error text "broken" comes back prefixed with the command name.
      EXPECT_EQ(got.error(), "throws failed: broken");
    } else {
      EXPECT_NE(std::get<Json>(got.value()), this_thread_text());
    }
  }
}

TEST(CommandRouter, TheBodySeesTheKeysItsPayloadRepeated) {
  FakeApp app;
  TaskRuntime runtime;
  CommandTable table;
  table.add({{"echo_repeats", Placement::main, [](const CommandArgs& args, CommandContext&) -> CommandAnswer {
                return json_answer(args.repeated_in("record"));
              }}});
  // The parse records that "title" appeared twice inside "record"; the call carries those repeated
  // keys to the body.
  auto parsed = parse_json_text(R"({"record":{"title":"a","title":"b"}})");
  ASSERT_TRUE(parsed);
  std::optional<CommandAnswer> answer;
  CommandCall call{"echo_repeats", parsed->value, "main", [&](const CommandAnswer& a) { answer = a; },
                   parsed->repeated_keys};
  ASSERT_TRUE(dispatch_command(table, std::move(call), app, runtime));
  ASSERT_TRUE(answer && answer->ok());
  EXPECT_EQ(std::get<Json>(answer->value()), Json::array({"title"}));
}

// Error answers become their text, so successes and failures compare as JSON.
Json answered_json(const CommandAnswer& answer) {
  return answer ? std::get<Json>(answer.value()) : Json(answer.error());
}

Json point_json(const std::pair<int, int>& point) { return {{"x", point.first}, {"y", point.second}}; }

// A step's error is the answer's error text; its success is null, its value,
// or its value through the given conversion.
TEST(CommandRouter, AStepsResultIsItsAnswer) {
  const struct {
    CommandAnswer answer;
    bool ok;
    Json json;
  } cases[] = {
      {answer_of(Result<void>{}), true, nullptr},
      {answer_of(Result<void>{fail("window not found: main")}), false, "window not found: main"},
      {answer_of(Result<std::uint64_t>{42u}), true, 42},
      {answer_of(Result<std::uint64_t>{fail("gone")}), false, "gone"},
      {answer_of(Result<std::pair<int, int>>{std::pair{3, 4}}, point_json), true, {{"x", 3}, {"y", 4}}},
      {answer_of(Result<std::pair<int, int>>{fail("no pointer")}, point_json), false, "no pointer"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.answer.ok(), c.ok) << c.json;
    EXPECT_EQ(answered_json(c.answer), c.json);
  }
}

}  // namespace
}  // namespace nemba
