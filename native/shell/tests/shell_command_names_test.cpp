/*
 * Checks that the published list of shell command names equals the names the dispatcher answers.
 */
#include "shell/shell_command_names.h"

#include <gtest/gtest.h>

#include "shell/shell_commands.h"

namespace nemba::shell {
namespace {

TEST(ShellCommandNames, TheListIsWhatTheDispatcherAnswers) {
  EXPECT_EQ(shell_command_names(), dispatcher_command_names());
}

}  // namespace
}  // namespace nemba::shell
