// A recording that still runs when the program ends is stopped and kept,
// and quitting never waits long on the audio thread.
#include "app/recording_at_exit.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>

#include <gtest/gtest.h>

#include "lib/tests/eventually.h"
#include "lib/tests/fake_app.h"
#include "lib/tests/test_files.h"
#include "lib/unique_fd.h"
#include "platform/fake/fake_capture_control.h"
#include "recording/ogg_opus_length.h"
#include "recording/recording_manager.h"
#include "recording/wav_reader.h"

namespace nemba {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
namespace fs = std::filesystem;

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Holds the audio thread inside its Stop (after the WAV is final) until released.
class HeldStop final : public RecordingFollower {
 public:
  void started(const fs::path&, std::uint32_t, std::uint64_t) override {}
  void stopped(const fs::path&, bool) override {
    std::unique_lock lock(mutex_);
    released_cv_.wait(lock, [this] { return released_; });
  }
  void dropped(const fs::path&) override {}
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    released_cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
};

class RecordingAtExit : public ::testing::Test {
 protected:
  void SetUp() override { fake_capture::reset(); }

  // Starts a recording and hands it `samples` of a 440 Hz tone at 48 kHz.
  void record(AppState& state, std::size_t samples) {
    ASSERT_TRUE(state.recorder->start(recordings, app, false));
    std::vector<float> block(960);
    for (std::size_t sent = 0; sent < samples; sent += block.size()) {
      for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 440 * static_cast<double>(sent + i) / 48000));
      ASSERT_TRUE(fake_capture::push_input_block(block));
    }
  }

  testing::TempFolders folders;
  FakeApp app;
  fs::path recordings = folders.root() / "recordings";
};

TEST_F(RecordingAtExit, TheRecordingIsStoppedAndItsFileKept) {
  constexpr std::size_t samples = 72000;  // 1.5 s
  struct Case {
    const char* name;
    bool encoded_while_recording;
    bool stream_fault;
    const char* kept;  // the extension of the one file left
  };
  const Case cases[] = {
      {"the encoding made while recording takes the WAV's place", true, false, ".ogg"},
      {"without an encoding the WAV stays", false, false, ".wav"},
      {"a stream fault drops the encoding: the WAV stays", true, true, ".wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_capture::reset();
    fs::remove_all(recordings);
    AppState state;
    if (c.encoded_while_recording) {
      ASSERT_TRUE(create_recorder(state));
    } else {
      state.recorder = RecordingManager::create().value();
    }
    record(state, samples);
    if (c.stream_fault) {
      ASSERT_TRUE(fake_capture::raise_stream_error("device went away"));
    }

    ::testing::internal::CaptureStdout();
    keep_recording_at_exit(state);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(state.recorder->flags().is_recording.load());

    const auto files = files_in(recordings);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), c.kept);
    EXPECT_NE(out.find("[Recording] kept at exit for the next start: \"" + files[0].string() + "\""),
              std::string::npos)
        << out;
    if (files[0].extension() == ".ogg") {
      UniqueFd fd(::open(files[0].c_str(), O_RDONLY | O_CLOEXEC));
      auto seconds = ogg_opus_seconds(fd.get(), fs::file_size(files[0]));
      ASSERT_TRUE(seconds);
      EXPECT_NEAR(*seconds, 1.5, 0.07);  // whole 60 ms packets, less the encoder's pre-skip
    } else {
      auto wav = WavReader::open(files[0]);
      ASSERT_TRUE(wav) << wav.error();
      // The header is final: the file's samples, all of them.
      EXPECT_EQ(wav.value().header().sample_count(), samples);
      EXPECT_EQ(wav.value().file_size(), 44 + 2 * samples);
    }
  }

  // Nothing records: nothing to keep, nothing written.
  AppState idle;
  ASSERT_TRUE(create_recorder(idle));
  fs::remove_all(recordings);
  keep_recording_at_exit(idle);
  EXPECT_TRUE(files_in(recordings).empty());
}

TEST_F(RecordingAtExit, AnAudioThreadThatDoesNotAnswerInTimeIsLeftToFinish) {
  auto held = std::make_shared<HeldStop>();
  AppState state;
  state.recorder = RecordingManager::create(held).value();
  record(state, 4800);

  ::testing::internal::CaptureStderr();
  const auto begun = std::chrono::steady_clock::now();
  keep_recording_at_exit(state, ExitLimits{100ms, 100ms});
  state.recorder.reset();  // does not wait for the audio thread either
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 2s);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Recording] not stopped at exit: Audio thread did not answer in time; its file stays as it was "
            "written\n");

  held->release();
  // The thread finishes the stop on its own, and ends.
  EXPECT_TRUE(eventually([&] { return held.use_count() == 1; }));
  const auto files = files_in(recordings);
  ASSERT_EQ(files.size(), 1u);
  auto wav = WavReader::open(files[0]);
  ASSERT_TRUE(wav) << wav.error();
  EXPECT_EQ(wav.value().header().sample_count(), 4800u);
}

}  // namespace
}  // namespace nemba
