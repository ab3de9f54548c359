#include "command_router.h"

#include <set>

#include <gtest/gtest.h>

#include "fake_app.h"

namespace nemba {
namespace {

TEST(CommandRouter, UnknownNamesAreLeftToTheShell) {
  FakeApp app;
  AppState state;
  TaskRuntime runtime;
  for (const char* name : {"Start_recording", "start_recording ", "", "plugin:window|show"}) {
    bool answered = false;
    CommandCall call{name, Json::object(), "main", [&](CommandAnswer) { answered = true; }};
    EXPECT_FALSE(dispatch_command(std::move(call), app, state, runtime)) << name;
    EXPECT_FALSE(answered);
  }
  EXPECT_EQ(command_not_found("Start_recording"), "Command Start_recording not found");
}

TEST(CommandRouter, NamesAreUnique) {
  std::set<std::string_view> names;
  for (const CommandSpec& spec : command_table()) EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
}

}  // namespace
}  // namespace nemba
