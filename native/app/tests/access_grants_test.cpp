// The permission table against those who answer its names: the shell, the
// program's command table, and the grants that config/acl.cpp says nothing
// answers.
#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include "app/app_commands.h"
#include "config/acl.h"
#include "shell/shell_command_names.h"

namespace nemba {
namespace {

// std::set_difference in without() needs both inputs sorted, so the program's names are sorted
// before they are compared.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the names in `from` that are not in `taken`, in `from`'s order. Both inputs must be
// sorted.
std::vector<std::string> without(const std::vector<std::string>& from,
                                 const std::vector<std::string>& taken) {
  std::vector<std::string> rest;
  std::set_difference(from.begin(), from.end(), taken.begin(), taken.end(), std::back_inserter(rest));
  return rest;
}

TEST(AccessGrants, EveryGrantHasWhoAnswersItOrIsSaidToHaveNone) {
  const std::vector<std::string> granted = config::build_access_tables().allowed_commands;
  const std::vector<std::string> shell = shell::shell_command_names();
  AppState state;  // no recorder: only the names are read
  std::vector<std::string> program;
  // Only "plugin:" names from the program are compared with the shell's grants. Plain command
  // names stay out.
  for (const CommandRow& row : app_command_table(state).rows()) {
    if (row.name.starts_with("plugin:")) program.emplace_back(row.name);
  }
  program = sorted(program);

  const std::vector<std::string> none;
  EXPECT_EQ(without(shell, granted), none) << "answered by the shell, refused by the table";
  EXPECT_EQ(without(program, granted), none) << "answered by the program, refused by the table";
  // Unanswered means granted, minus what the shell answers, minus what the program answers.
  const std::vector<std::string> unanswered = without(without(granted, shell), program);
  const std::vector<std::string> said = config::grants_nothing_answers();
  // These two checks together require the unanswered grants to match acl.cpp's list exactly. A
  // grant missing from either side fails one of them.
  EXPECT_EQ(without(unanswered, said), none) << "answered by nothing, and acl.cpp does not say so";
  EXPECT_EQ(without(said, unanswered), none) << "answered, though acl.cpp says by nothing";
}

}  // namespace
}  // namespace nemba
