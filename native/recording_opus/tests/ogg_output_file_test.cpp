/*
 * Checks that the Ogg output file stays unnamed until commit: a process that exits in the middle
 * of writing, or a file object dropped without commit, leaves nothing in the folder, while commit
 * makes the target appear holding every written byte.
 */
#include "recording_opus/ogg_output_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lib/tests/test_files.h"

namespace nemba {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

TEST(OggOutputFile, TheTargetAppearsWholeOrNotAtAll) {
  testing::TempFolders folders;
  const fs::path target = folders.temp() / "nemba_recording_1.ogg";
  const std::vector<std::uint8_t> bytes(100000, 0x4F);

  // A program that quits in the middle of a job runs no clean-up of its own.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child cannot report through gtest, so a failure shows as exit code 2; _exit skips
  // destructors and exit handlers, as a crash would.
  if (child == 0) {
    auto file = OggOutputFile::create(target);
    if (!file.ok() || !file.value().write(bytes).ok()) ::_exit(2);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child wrote 100000 bytes, yet no name is left in the folder.
  EXPECT_TRUE(names_in(folders.temp()).empty());

  {
    auto dropped = OggOutputFile::create(target);
    ASSERT_TRUE(dropped.ok()) << dropped.error();
    ASSERT_TRUE(dropped.value().write(bytes).ok());
  }
  EXPECT_TRUE(names_in(folders.temp()).empty());

  auto file = OggOutputFile::create(target);
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_TRUE(file.value().write(bytes).ok());
  EXPECT_TRUE(names_in(folders.temp()).empty());
  ASSERT_TRUE(file.value().commit().ok());
  EXPECT_EQ(names_in(folders.temp()), std::vector<std::string>{"nemba_recording_1.ogg"});
  EXPECT_EQ(testing::read_all(target), std::string(bytes.begin(), bytes.end()));

  // A missing parent folder fails at create, with the system's error text.
  EXPECT_EQ(OggOutputFile::create(folders.temp() / "missing" / "x.ogg").error(),
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace nemba
