#include "lib/reveal_in_file_manager.h"

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "lib/tests/test_files.h"

namespace nemba {
namespace {

namespace fs = std::filesystem;

// A stand-in program that writes its arguments, one a line, to a file and exits with a status.
fs::path recording_tool(const fs::path& folder, const std::string& name, int status) {
  // The log is written to a .part file and then renamed, so a log that exists is always complete
  // when arguments_of reads it.
  fs::path tool = folder / name;
  fs::path log = folder / (name + ".args");
  std::ofstream(tool) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log.string()
                      << ".part'\nmv '" << log.string() << ".part' '" << log.string() << "'\nexit " << status
                      << "\n";
  // owner_all gives read, write and execute, so the script can be run.
  fs::permissions(tool, fs::perms::owner_all);
  return tool;
}

// The arguments the stand-in received, once it has run (empty if it never did).
std::vector<std::string> arguments_of(const fs::path& tool, bool expect_run = true) {
  fs::path log = tool.string() + ".args";
  // Waits up to 500 × 10 ms = 5 s for a run that may come from another thread; with expect_run
  // false it reads at once.
  for (int i = 0; i < 500 && expect_run && !fs::exists(log); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> dbus_arguments(const std::string& method, const std::string& uri) {
  return {"call",
          "--session",
          "--timeout",
          "10",
          "--dest",
          "org.freedesktop.FileManager1",
          "--object-path",
          "/org/freedesktop/FileManager1",
          "--method",
          "org.freedesktop.FileManager1." + method,
          "['" + uri + "']",
          ""};
}

TEST(RevealInFileManager, ShowsItemsOverDbus) {
  testing::TempFolders folders;
  // The space and quotes in the name check percent-encoding (%20, %27) and that each one stays
  // inside a single argument.
  auto file = folders.temp() / "nemba_recording_1 'x'.ogg";
  testing::write_bytes(file, 1);
  RevealTools tools{recording_tool(folders.root(), "dbus", 0), recording_tool(folders.root(), "opener", 0)};

  // A missing path gives false.
  EXPECT_EQ(reveal_in_file_manager(folders.temp() / "missing.ogg", tools).value(), false);
  EXPECT_EQ(reveal_in_file_manager(file, tools).value(), true);
  EXPECT_EQ(
      arguments_of(tools.dbus_call),
      dbus_arguments("ShowItems", "file://" + folders.temp().string() + "/nemba_recording_1%20%27x%27.ogg"));
  // expect_run false skips the 5 s wait for an opener that must not have run.
  EXPECT_TRUE(arguments_of(tools.folder_opener, false).empty());

  // The old log is removed so the next check waits for the new run instead of reading the previous
  // one.
  fs::remove(tools.dbus_call.string() + ".args");
  EXPECT_EQ(reveal_in_file_manager(folders.temp(), tools).value(), true);
  EXPECT_EQ(arguments_of(tools.dbus_call),
            dbus_arguments("ShowFolders", "file://" + folders.temp().string()));
}

TEST(RevealInFileManager, OpensTheFolderWithoutAFileManagerOnTheBus) {
  testing::TempFolders folders;
  auto file = folders.temp() / "nemba_recording_2.wav";
  testing::write_bytes(file, 1);
  RevealTools failing{recording_tool(folders.root(), "dbus", 1), recording_tool(folders.root(), "opener", 0)};
  EXPECT_EQ(reveal_in_file_manager(file, failing).value(), true);
  EXPECT_EQ(arguments_of(failing.folder_opener),
            std::vector<std::string>{"file://" + folders.temp().string()});

  // A fresh opener name gives a fresh log, so the first opener's log cannot answer for it.
  RevealTools no_dbus{folders.root() / "no-such-dbus", recording_tool(folders.root(), "opener2", 0)};
  EXPECT_EQ(reveal_in_file_manager(folders.temp(), no_dbus).value(), true);
  EXPECT_EQ(arguments_of(no_dbus.folder_opener),
            std::vector<std::string>{"file://" + folders.temp().string()});

  RevealTools nothing{folders.root() / "no-such-dbus", folders.root() / "no-such-opener"};
  // When neither program can start, the error names the opener.
  EXPECT_EQ(reveal_in_file_manager(file, nothing).error(), "Failed to invoke " +
                                                               (folders.root() / "no-such-opener").string() +
                                                               ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace nemba
