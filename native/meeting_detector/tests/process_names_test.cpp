#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "meeting_detector/proc_processes.h"
#include "meeting_detector/process_tables.h"

extern char** environ;

namespace nemba::meeting_detector {
namespace {

using Names = std::vector<std::string>;

TEST(ProcessNames, FullNameWhereTheKernelCutIt) {
  struct Case {
    std::string comm, argv0, name;
  };
  const Case cases[] = {
      {"zoom.us", "/opt/zoom/zoom.us", "zoom.us"},  // short: kept as it is
      {"sleep", "Microsoft Teams", "sleep"},        // argv[0] alone changes nothing
      {"Slack Helper (H", "/opt/Slack/Slack Helper (Huddle)", "Slack Helper (Huddle)"},
      {"Slack Helper (H", "Slack Helper (Huddle)", "Slack Helper (Huddle)"},  // no folder
      {"msteamscallengi", "/a/b/msteamscallengine", "msteamscallengine"},
      {"exactly15chars!", "/bin/exactly15chars!", "exactly15chars!"},
      {"Slack Helper (H", "", "Slack Helper (H"},                  // no command line (kernel thread, zombie)
      {"Slack Helper (H", "/usr/bin/python3", "Slack Helper (H"},  // renamed itself
      {"Slack Helper (H", "/x/Slack Helper (Huddle) --type=renderer /y",
       "Slack Helper (H"},  // rewrote its line
      // Cut inside a character: whole again from the command line, else marked.
      {"caf\xc3\xa9-\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3",
       "/x/caf\xc3\xa9-\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "caf\u00e9-\u00e9\u00e9\u00e9\u00e9\u00e9"},
      {"caf\xc3\xa9-\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3", "", "caf\u00e9-\u00e9\u00e9\u00e9\u00e9\ufffd"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(full_process_name(c.comm, c.argv0), c.name) << c.comm << " / " << c.argv0;
}

TEST(ProcessTables, ScansFollowTheTablesOrder) {
  auto app = [](const Names& names) { return find_meeting_app(LowerCaseNames(names)); };
  auto helper = [](const Names& names) { return find_helper(LowerCaseNames(names)); };
  auto dictation = [](const Names& names) { return find_dictation(LowerCaseNames(names)); };
  auto browser = [](const Names& names) { return find_browser(LowerCaseNames(names)); };
  EXPECT_EQ(app({"WebexHelper"}), "Webex");  // "webex" (row 6) decides, not "webexhelper"
  EXPECT_EQ(app({"Microsoft Teams (work or school)"}), "Microsoft Teams");
  EXPECT_EQ(app({"meet.google.com - Chromium"}), "Google Meet");
  EXPECT_EQ(app({"bash", "FaceTime", "zoom.us"}), "FaceTime");  // the first process that matches decides
  EXPECT_EQ(app({"", "bash"}), std::nullopt);
  // A name longer than the kernel keeps still matches once read in full.
  EXPECT_EQ(helper({"Slack Helper (Huddle)"}), "slack helper (huddle)");
  EXPECT_EQ(helper({"Slack Helper (H"}), std::nullopt);
  EXPECT_EQ(helper({"MSTeamsCallEngine"}), "msteamscallengine");
  EXPECT_EQ(dictation({"Wispr Flow"}), "wispr flow");
  EXPECT_EQ(dictation({"Dragon", "Talon"}), "dragon");
  EXPECT_TRUE(browser({"Google Chrome Helper"}));
  EXPECT_TRUE(browser({"research"}));  // "arc"
  EXPECT_FALSE(browser({"bash", "systemd"}));
  // The lower case of KELVIN SIGN is "k".
  EXPECT_EQ(app({"Slac\u212a Helper (Huddle)"}), "Slack Huddle");
  EXPECT_EQ(lower_case_for_matching("ZOOM.US \u00c9 \u0130"), "zoom.us \u00c9 i\u0307");
}

// A process running under a name longer than the kernel keeps: a link with
// that name to a long-running program. The name matches no table, so that
// detectors of programs running beside the tests see nothing in it.
TEST(ProcessNames, ReadsTheFullNameOfARealProcess) {
  const std::string full = "nemba-long-name-probe-process";
  auto folder = std::filesystem::temp_directory_path() / ("nemba-detector-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto link = folder / full;
  std::filesystem::create_symlink("/bin/sleep", link);
  const std::string path = link.string();
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);

  Names names;
  for (int i = 0; i < 100; ++i) {  // until the child has run exec
    names = read_process_names();
    if (std::find(names.begin(), names.end(), full) != names.end()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  std::filesystem::remove_all(folder);

  EXPECT_NE(std::find(names.begin(), names.end(), full), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), full.substr(0, 15)), names.end());
  // This test's own name is cut too ("nemba_meeting_d").
  EXPECT_NE(std::find(names.begin(), names.end(), "nemba_meeting_detector_tests"), names.end());
}

}  // namespace
}  // namespace nemba::meeting_detector
