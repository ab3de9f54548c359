// Stop → Ogg in place for a long recording, on the scripted platform: the
// recorder is fed a voice-like signal in 40 ms blocks faster than real time,
// stopped, and its WAV compressed as the upload does. Prints the process's
// CPU time per recorded minute while recording, and the wall time from Stop
// to its answer and to the Ogg in place.
//
//   nemba_stop_to_ogg_bench [--minutes N] [--speed X] [--from-start] [--stop-at-once]
//
// A feed faster than real time can outrun the encoder working while
// recording, which a recording made in real time never does: the bench
// measures the encoder's backlog at the feed's end and, before it stops,
// waits for the encoder to catch up and feeds one more second in real time,
// so that the figure after Stop is the product's. The catch-up is reported
// apart, as the bench's own. --stop-at-once stops at the feed's end instead:
// its figure then holds the catch-up of whatever backlog is left.
//
// --from-start records without encoding while recording: the compressor then
// runs over the whole WAV after Stop, as it did before.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "lib/tests/fake_app.h"
#include "platform/fake/fake_capture_control.h"
#include "recording/recording_manager.h"
#include "recording_opus/bench/voice_signal.h"
#include "recording_opus/opus_compressor.h"
#include "recording_opus/prepared_opus_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

constexpr std::size_t block_samples = 1920;  // 40 ms at 48 kHz
constexpr double rate = 48000;
// How often the encoder looks at the WAV, as in the program.
constexpr std::chrono::milliseconds encoder_poll{200};

// The recording's WAV: the one file in `dir`.
fs::path recording_in(const fs::path& dir) {
  std::error_code error;
  for (fs::directory_iterator it(dir, error); !error && it != fs::directory_iterator(); it.increment(error))
    if (it->path().extension() == ".wav") return it->path();
  return {};
}

// Samples of the WAV on disk (the recorder's writer holds back the newest).
std::uint64_t samples_on_disk(const fs::path& wav) {
  struct stat info {};
  if (::stat(wav.c_str(), &info) != 0 || info.st_size < 44) return 0;
  return static_cast<std::uint64_t>(info.st_size - 44) / 2;
}

// The voice signal over and over, made beforehand so that the CPU time
// while recording is the recorder's, not the signal's: 70 s, whole periods
// of its pitch glide and of its pauses.
class Feed {
 public:
  Feed() : loop_(70 * static_cast<std::size_t>(rate)) {
    nemba::bench::VoiceSignal voice;
    for (float& s : loop_) s = static_cast<float>(voice.next()) / 32768.0f;
  }

  // Pushes `blocks` blocks, `speed` times faster than real time.
  void run(std::uint64_t blocks, double speed) {
    const auto block_wall = std::chrono::duration<double>(0.040 / speed);
    const auto began = Clock::now();
    for (std::uint64_t k = 0; k < blocks; ++k) {
      for (float& s : block_) {
        s = loop_[at_];
        at_ = at_ + 1 == loop_.size() ? 0 : at_ + 1;
      }
      nemba::fake_capture::push_input_block(block_);
      std::this_thread::sleep_until(began +
                                    std::chrono::duration_cast<Clock::duration>(block_wall * (k + 1)));
    }
  }

 private:
  std::vector<float> loop_;
  std::size_t at_ = 0;
  std::vector<float> block_ = std::vector<float>(block_samples);
};

int run(int argc, char** argv) {
  double minutes = 10;
  double speed = 16;
  bool from_start = false;
  bool stop_at_once = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc)
      minutes = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--speed") == 0 && i + 1 < argc)
      speed = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--from-start") == 0)
      from_start = true;
    else if (std::strcmp(argv[i], "--stop-at-once") == 0)
      stop_at_once = true;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nemba-stop-bench-XXXXXX";
  fs::path work = mkdtemp(pattern.data());

  nemba::fake_capture::reset();
  auto prepared = from_start ? nullptr : std::make_shared<nemba::PreparedOpusFiles>(encoder_poll);
  auto manager = nemba::RecordingManager::create(prepared);
  if (!manager) return 1;
  nemba::QuietApp app;
  if (auto started = manager.value()->start(work, app, false); !started) {
    std::fprintf(stderr, "start: %s\n", started.error().c_str());
    return 1;
  }
  const fs::path wav = recording_in(work);

  const auto blocks = static_cast<std::uint64_t>(minutes * 60 * rate / block_samples);
  Feed feed;
  const double cpu_before = cpu_seconds();
  const auto began = Clock::now();
  feed.run(blocks, speed);
  const auto fed_at = Clock::now();
  const double recording_cpu = cpu_seconds() - cpu_before;
  std::printf("recorded %.1f min at %.0fx real time in %.1f s; cpu %.1f s, %.2f s per recorded minute\n",
              minutes, speed, ms_between(began, fed_at) / 1000, recording_cpu, recording_cpu / minutes);

  if (prepared) {
    // What the encoder had not yet taken of the WAV on disk when the feed ended.
    const std::uint64_t on_disk = samples_on_disk(wav);
    const std::uint64_t encoded = prepared->samples_encoded(wav).value_or(0);
    const double behind = static_cast<double>(on_disk > encoded ? on_disk - encoded : 0) / rate;
    // In real time the encoder is at most one look behind; at X times real
    // time a look spans X times as much audio.
    const double one_look = std::chrono::duration<double>(encoder_poll).count() * speed;
    std::printf(
        "encoder at the feed's end: %.1f s of the %.1f s on disk not yet encoded (one look at %.0fx: "
        "%.1f s): %s\n",
        behind, static_cast<double>(on_disk) / rate, speed, one_look,
        behind > one_look + 0.5 ? "the feed outran the encoder" : "the encoder kept up");
    if (!stop_at_once) {
      // Bounded, in case the encoding failed and stays where it was.
      const auto give_up = Clock::now() + std::chrono::minutes(10);
      while (prepared->samples_encoded(wav).value_or(on_disk) < on_disk && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const auto caught_up = Clock::now();
      std::printf(
          "caught up %.1f ms after the feed's end (the bench's backlog, not the product's); "
          "then 1 s in real time before Stop\n",
          ms_between(fed_at, caught_up));
      feed.run(static_cast<std::uint64_t>(1.0 / 0.040), 1);
    }
  }

  const auto stop_at = Clock::now();
  auto stopped = manager.value()->stop();
  const auto answered = Clock::now();
  if (!stopped) {
    std::fprintf(stderr, "stop: %s\n", stopped.error().c_str());
    return 1;
  }
  auto compressed = nemba::compress_wav_to_opus(stopped.value().file_path, prepared.get());
  const auto in_place = Clock::now();
  if (!compressed) {
    std::fprintf(stderr, "compress: %s\n", compressed.error().c_str());
    return 1;
  }
  const char* how = !compressed.value().prepared ? "compressed from the start"
                    : stop_at_once ? "encoded while recording; holds the catch-up of any backlog"
                                   : "encoded while recording; the product's figure";
  std::printf("stop answered in %.1f ms; Ogg in place %.1f ms after Stop (%s); %.2f MB\n",
              ms_between(stop_at, answered), ms_between(stop_at, in_place), how,
              static_cast<double>(compressed.value().ogg_size) / 1e6);
  fs::remove_all(work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
