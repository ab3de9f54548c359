// Encoding while recording, through the recorder on the scripted platform:
// whatever happens during a recording, the Ogg put in place from the encoding
// made while recording is byte for byte the compressor's own output from the
// same WAV, or the compressor runs instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "lib/tests/eventually.h"
#include "lib/tests/fake_app.h"
#include "lib/tests/test_files.h"
#include "platform/fake/fake_capture_control.h"
#include "recording/recording_manager.h"
#include "recording_opus/opus_compressor.h"
#include "recording_opus/prepared_opus_files.h"

namespace nemba {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::TempFolders;

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Files this process holds open in `folder` that have no name there: what an
// encoding made while recording writes to.
std::size_t unnamed_files_in(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    auto target = std::filesystem::read_symlink(entry.path(), error);
    if (error) continue;
    std::string text = target.string();
    if (text.starts_with((folder / "#").string()) && text.ends_with(" (deleted)")) ++count;
  }
  return count;
}

// A copy of the WAV in another folder with the same time: what the compressor
// alone makes of it.
std::string compressor_output(const std::filesystem::path& wav, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  auto copy = folder / wav.filename();
  std::filesystem::copy_file(wav, copy);
  struct stat info {};
  EXPECT_EQ(::stat(wav.c_str(), &info), 0);
  timespec times[2] = {info.st_atim, info.st_mtim};
  EXPECT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
  auto compressed = compress_wav_to_opus(copy);
  EXPECT_TRUE(compressed) << compressed.error();
  EXPECT_FALSE(compressed.value().prepared);
  return testing::read_all(compressed.value().ogg_path);
}

class PreparedOpus : public ::testing::Test {
 public:  // the cases' scripts drive it
  void SetUp() override {
    fake_capture::reset();
    prepared = std::make_shared<PreparedOpusFiles>(2ms);
    auto created = RecordingManager::create(prepared);
    ASSERT_TRUE(created);
    manager = created.value();
    recordings = folders.root() / "recordings";
  }
  void TearDown() override { (void)manager->discard(); }

  // Pushes `count` samples of a voice-like signal in blocks of `block`.
  void push(std::size_t count, std::uint32_t rate, std::size_t block = 1024) {
    std::vector<float> samples;
    for (std::size_t sent = 0; sent < count; sent += samples.size()) {
      samples.resize(std::min(block, count - sent));
      for (std::size_t i = 0; i < samples.size(); ++i) {
        double t = static_cast<double>(pushed_ + i) / rate;
        samples[i] =
            static_cast<float>(0.4 * std::sin(2 * M_PI * 220 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * t)));
      }
      pushed_ += samples.size();
      ASSERT_TRUE(fake_capture::push_input_block(samples));
    }
  }

  TempFolders folders;
  FakeApp app;
  std::filesystem::path recordings;
  std::shared_ptr<PreparedOpusFiles> prepared;
  std::shared_ptr<RecordingManager> manager;
  std::size_t pushed_ = 0;
};

// A microphone that is not built in, at its own rate (a built-in one is pinned to 48 kHz).
void use_usb_microphone(std::uint32_t rate) {
  platform::ServerState server;
  platform::SourceInfo mic;
  mic.name = "usb_mic";
  mic.description = "USB Microphone";
  mic.bus = "usb";
  mic.rate = rate;
  mic.channels = 1;
  server.sources = {mic};
  server.default_source = mic.name;
  fake_capture::set_server(server);
}

TEST_F(PreparedOpus, TheOggEqualsTheCompressorsOwnOutput) {
  constexpr std::size_t frame = 2880;
  constexpr std::size_t page = 16 * frame;
  struct Case {
    const char* name;
    std::uint32_t rate;
    std::function<void(PreparedOpus&)> record;
    bool prepared;  // the encoding made while recording is used
  };
  auto samples = [](std::size_t count) {
    return [count](PreparedOpus& t) {
      // Half of it while the worker follows, then the rest for the tail.
      t.push(count / 2, 48000);
      std::this_thread::sleep_for(30ms);
      t.push(count - count / 2, 48000);
    };
  };
  const Case cases[] = {
      {"a sample short of a frame boundary", 48000, samples(20 * frame - 1), true},
      {"on a frame boundary", 48000, samples(20 * frame), true},
      {"a sample past a frame boundary", 48000, samples(20 * frame + 1), true},
      {"a sample short of a page boundary", 48000, samples(2 * page - 1), true},
      {"on a page boundary", 48000, samples(2 * page), true},
      {"a sample past a page boundary", 48000, samples(2 * page + 1), true},
      {"less than a frame", 48000, samples(1000), true},
      {"44.1 kHz", 44100,
       [](PreparedOpus& t) {
         t.push(70001, 44100, 441);
         std::this_thread::sleep_for(30ms);
         t.push(50000, 44100, 441);
       },
       true},
      {"paused and resumed", 48000,
       [](PreparedOpus& t) {
         t.push(40000, 48000);
         ASSERT_TRUE(t.manager->pause());
         t.push(20000, 48000);  // not recorded
         std::this_thread::sleep_for(30ms);
         ASSERT_TRUE(t.manager->resume());
         t.push(40000, 48000);
         ASSERT_TRUE(t.manager->pause());
       },
       true},
      {"header rate repaired at Stop", 48000,
       [](PreparedOpus& t) {
         // 24000 samples a second from a device that says 48 kHz.
         t.push(28800, 48000);
         std::this_thread::sleep_for(1200ms);
       },
       false},
      {"stream fault", 48000,
       [](PreparedOpus& t) {
         t.push(60000, 48000);
         ASSERT_TRUE(fake_capture::raise_stream_error("device went away"));
       },
       false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_capture::reset();
    if (c.rate != 48000) use_usb_microphone(c.rate);
    pushed_ = 0;
    ASSERT_TRUE(manager->start(recordings, app, false));
    c.record(*this);
    auto stopped = manager->stop();
    ASSERT_TRUE(stopped) << stopped.error();
    std::filesystem::path wav = stopped.value().file_path;
    if (!c.prepared && c.rate == 48000 && std::string(c.name).starts_with("header")) {
      ASSERT_EQ(stopped.value().sample_rate, 24000u);  // the repair did happen
    }
    // Nothing but the WAV shows in the folder.
    EXPECT_EQ(names_in(recordings), std::vector<std::string>{wav.filename()});

    std::string expected = compressor_output(wav, folders.root() / ("reference" + std::to_string(++round)));
    auto compressed = compress_wav_to_opus(wav, prepared.get());
    ASSERT_TRUE(compressed) << compressed.error();
    EXPECT_EQ(compressed.value().prepared, c.prepared);
    std::string got = testing::read_all(compressed.value().ogg_path);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(compressed.value().ogg_size, got.size());
    EXPECT_EQ(names_in(recordings), std::vector<std::string>{wav.replace_extension(".ogg").filename()});
    EXPECT_EQ(unnamed_files_in(recordings), 0u);
    std::filesystem::remove(compressed.value().ogg_path);
  }
}

TEST_F(PreparedOpus, DiscardAndUntakenEncodingsDropTheirFiles) {
  ASSERT_TRUE(manager->start(recordings, app, false));
  push(50000, 48000);
  // The encoding runs beside the WAV, unseen.
  EXPECT_TRUE(eventually([&] { return unnamed_files_in(recordings) == 1; }));
  ASSERT_TRUE(manager->discard());
  EXPECT_EQ(unnamed_files_in(recordings), 0u);
  EXPECT_TRUE(names_in(recordings).empty());

  // Stopped recordings nobody compresses: only the newest few encodings are kept.
  std::vector<std::filesystem::path> wavs;
  for (std::size_t i = 0; i < PreparedOpusFiles::kept + 2; ++i) {
    ASSERT_TRUE(manager->start(recordings, app, false));
    push(5000, 48000);
    auto stopped = manager->stop();
    ASSERT_TRUE(stopped) << stopped.error();
    wavs.emplace_back(stopped.value().file_path);
  }
  EXPECT_TRUE(eventually([&] { return unnamed_files_in(recordings) == PreparedOpusFiles::kept; }));
  EXPECT_EQ(names_in(recordings).size(), wavs.size());
  // The oldest is compressed from its start, the newest from its encoding.
  auto oldest = compress_wav_to_opus(wavs.front(), prepared.get());
  ASSERT_TRUE(oldest) << oldest.error();
  EXPECT_FALSE(oldest.value().prepared);
  auto newest = compress_wav_to_opus(wavs.back(), prepared.get());
  ASSERT_TRUE(newest) << newest.error();
  EXPECT_TRUE(newest.value().prepared);
  EXPECT_EQ(unnamed_files_in(recordings), PreparedOpusFiles::kept - 1);
}

TEST_F(PreparedOpus, AWavChangedAfterStopIsCompressedFromItsStart) {
  ASSERT_TRUE(manager->start(recordings, app, false));
  push(30000, 48000);
  auto stopped = manager->stop();
  ASSERT_TRUE(stopped) << stopped.error();
  std::filesystem::path wav = stopped.value().file_path;
  // Another time, so another serial: the encoding no longer fits.
  testing::set_mtime(wav, testing::seconds_ago(3600));
  std::string expected = compressor_output(wav, folders.root() / "reference");
  auto compressed = compress_wav_to_opus(wav, prepared.get());
  ASSERT_TRUE(compressed) << compressed.error();
  EXPECT_FALSE(compressed.value().prepared);
  EXPECT_TRUE(testing::read_all(compressed.value().ogg_path) == expected);
  EXPECT_EQ(unnamed_files_in(recordings), 0u);
}

TEST_F(PreparedOpus, PlacedAloneTheEncodingIsTheCompressorsOutputOrNothing) {
  ASSERT_TRUE(manager->start(recordings, app, false));
  push(100000, 48000);
  auto stopped = manager->stop();
  ASSERT_TRUE(stopped) << stopped.error();
  std::filesystem::path wav = stopped.value().file_path;
  std::string expected = compressor_output(wav, folders.root() / "reference");
  auto placed = place_prepared_opus(wav, *prepared, 2000ms);
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_TRUE(placed.value().prepared);
  EXPECT_DOUBLE_EQ(placed.value().duration_sec, 100000 / 48000.0);
  EXPECT_TRUE(testing::read_all(placed.value().ogg_path) == expected);
  EXPECT_EQ(names_in(recordings), std::vector<std::string>{wav.replace_extension(".ogg").filename()});
  std::filesystem::remove(placed.value().ogg_path);

  // An encoding that no longer fits its WAV is not used, and nothing is encoded instead.
  ASSERT_TRUE(manager->start(recordings, app, false));
  push(30000, 48000);
  stopped = manager->stop();
  ASSERT_TRUE(stopped) << stopped.error();
  wav = stopped.value().file_path;
  testing::set_mtime(wav, testing::seconds_ago(3600));
  EXPECT_FALSE(place_prepared_opus(wav, *prepared, 2000ms));
  EXPECT_EQ(names_in(recordings), std::vector<std::string>{wav.filename()});
  EXPECT_EQ(unnamed_files_in(recordings), 0u);
  // Nor without one.
  EXPECT_FALSE(place_prepared_opus(wav, *prepared, 2000ms));
  EXPECT_EQ(names_in(recordings), std::vector<std::string>{wav.filename()});
}

}  // namespace
}  // namespace nemba
