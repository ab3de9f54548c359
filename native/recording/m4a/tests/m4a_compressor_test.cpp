/*
 * Runs compress_recording_file against real ffmpeg and ffprobe, and against scripted encoders that
 * fail. The tests check that success replaces the WAV with an M4A file, while every refused or
 * failed conversion logs its reason and answers the untouched WAV. Further tests cover missing or
 * unreadable input and paths that look like options.
 */
#include "recording/m4a/m4a_compressor.h"

#include <fstream>

#include <gtest/gtest.h>

#include "lib/child_process.h"
#include "lib/tests/test_files.h"

namespace nemba {
namespace {

using testing::TempFolders;

TEST(M4aCompressor, EncodesWithFfmpegAndRemovesTheWav) {
  TempFolders folders;
  auto wav = folders.temp() / "nemba_recording_1.wav";
  testing::write_wav(wav, testing::test_signal(48000, 48000));
  auto result = compress_recording_file(wav);
  ASSERT_TRUE(result.ok()) << result.error();
  auto m4a = folders.temp() / "nemba_recording_1.m4a";
  EXPECT_EQ(result.value().file_path, m4a.string());
  EXPECT_DOUBLE_EQ(result.value().duration_sec, 1.0);
  EXPECT_EQ(result.value().sample_rate, 48000u);
  EXPECT_EQ(result.value().file_size, std::filesystem::file_size(m4a));
  EXPECT_FALSE(std::filesystem::exists(wav));

  // ffprobe confirms AAC, one channel and an MPEG-4 container, the format the encoder arguments
  // ask for.
  auto probe = run_child({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                          "stream=codec_name,channels:format=format_name", "-of",
                          "default=noprint_wrappers=1", m4a.string()});
  ASSERT_TRUE(probe.ok()) << probe.error();
  ASSERT_TRUE(probe.value().success) << probe.value().err;
  EXPECT_NE(probe.value().out.find("codec_name=aac"), std::string::npos) << probe.value().out;
  EXPECT_NE(probe.value().out.find("channels=1"), std::string::npos) << probe.value().out;
  EXPECT_NE(probe.value().out.find("format_name=mov,mp4,m4a"), std::string::npos) << probe.value().out;
}

TEST(M4aCompressor, AFailedConversionAnswersTheWav) {
  TempFolders folders;
  auto failing_tool = folders.root() / "failing-encoder";
  std::ofstream(failing_tool) << "#!/bin/sh\necho 'no encoder here' >&2\nexit 3\n";
  std::filesystem::permissions(failing_tool, std::filesystem::perms::owner_all);
  auto silent_tool = folders.root() / "silent-encoder";
  std::ofstream(silent_tool) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(silent_tool, std::filesystem::perms::owner_all);

  // Three failures: a missing tool, so run_child reports its OS error; a script that exits 3 and
  // writes to stderr; and a script that exits 0 but writes nothing, leaving a zero size.
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {folders.root() / "missing" / "afconvert", "Failed to run " +
                                                     (folders.root() / "missing" / "afconvert").string() +
                                                     ": No such file or directory (os error 2)"},
      {failing_tool, "failing-encoder exited with exit status: 3: no encoder here\n"},
      {silent_tool, "silent-encoder produced an empty file"},
  };
  for (const auto& [tool, reason] : cases) {
    SCOPED_TRACE(tool);
    auto wav = folders.temp() / "nemba_recording_2.wav";
    testing::write_wav(wav, testing::test_signal(24000, 16000), 16000);
    ::testing::internal::CaptureStderr();
    auto result = compress_recording_file(wav, tool);
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().file_path, wav.string());
    // 1.5 s and 48000 data bytes after the 44-byte header match 24000 16-bit samples at 16000 Hz.
    EXPECT_DOUBLE_EQ(result.value().duration_sec, 1.5);
    EXPECT_EQ(result.value().file_size, 44u + 48000u);
    EXPECT_EQ(result.value().sample_rate, 16000u);
    EXPECT_TRUE(std::filesystem::exists(wav));
    // The failing tool's stderr already ends in a newline, so the expected log ends with exactly
    // one either way.
    EXPECT_EQ(err, "[Recording] M4A compression failed, using WAV: " + reason +
                       (reason.ends_with("\n") ? "" : "\n"));
  }
}

TEST(M4aCompressor, NeverWritesThroughALinkOrOverItsInput) {
  TempFolders folders;
  auto victim = folders.root() / "victim.txt";
  testing::write_bytes(victim, 10, 'v');
  auto wav = folders.temp() / "nemba_recording_5.wav";
  auto m4a = folders.temp() / "nemba_recording_5.m4a";
  // The M4A name that nemba_recording_5.wav would get is a link to a file outside the temp folder.
  std::filesystem::create_symlink(victim, m4a);
  auto named_m4a = folders.temp() / "nemba_recording_6.m4a";
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {wav, "\"" + m4a.string() + "\" is a symbolic link"},
      {named_m4a, "\"" + named_m4a.string() + "\" is the WAV itself"},
  };
  for (const auto& [input, reason] : cases) {
    SCOPED_TRACE(input);
    testing::write_wav(input, testing::test_signal(4800, 48000));
    std::string before = testing::read_all(input);
    ::testing::internal::CaptureStderr();
    auto result = compress_recording_file(input);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[Recording] M4A compression failed, using WAV: " + reason + "\n");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().file_path, input.string());
    // Each refusal leaves the input byte for byte as it was.
    EXPECT_EQ(testing::read_all(input), before);
  }
  // The linked file keeps its contents, and the link itself is neither removed nor followed.
  EXPECT_EQ(testing::read_all(victim), std::string(10, 'v'));
  EXPECT_TRUE(std::filesystem::is_symlink(m4a));
}

TEST(M4aCompressor, MissingOrUnreadableWavIsAnError) {
  TempFolders folders;
  auto missing = folders.temp() / "nemba_recording_3.wav";
  EXPECT_EQ(compress_recording_file(missing).error(), "WAV file not found: " + missing.string());
  auto not_wav = folders.temp() / "nemba_recording_4.wav";
  testing::write_bytes(not_wav, 64);
  // An unreadable WAV is an error, unlike a failed conversion, and the file is kept.
  EXPECT_EQ(compress_recording_file(not_wav).error(), "Failed to read WAV: no RIFF tag found");
  EXPECT_TRUE(std::filesystem::exists(not_wav));
}

TEST(M4aCompressor, PathsAreNeverReadAsOptions) {
  // Paths starting with "-" are passed with a "file:" prefix, so ffmpeg cannot take them as
  // options.
  auto args = m4a_encoder_arguments("/usr/bin/ffmpeg", "-i.wav", "-i.m4a");
  EXPECT_EQ(std::count(args.begin(), args.end(), "file:-i.wav"), 1);
  EXPECT_EQ(args.back(), "file:-i.m4a");
  // Only the last extension is replaced, and a name without one gains ".m4a".
  EXPECT_EQ(m4a_path_for("/r/a.b.wav"), "/r/a.b.m4a");
  EXPECT_EQ(m4a_path_for("/r/noext"), "/r/noext.m4a");
}

}  // namespace
}  // namespace nemba
