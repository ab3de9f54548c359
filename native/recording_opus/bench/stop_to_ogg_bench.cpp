// Stop → Ogg in place for a long recording, on the scripted platform: the
// recorder is fed a voice-like signal in 40 ms blocks faster than real time,
// stopped, and its WAV compressed as the upload does. Prints the wall time
// from Stop to its answer and to the Ogg in place, and the process's CPU time
// per recorded minute while recording.
//
//   nemba_stop_to_ogg_bench [--minutes N] [--speed X] [--from-start]
//
// --from-start records without encoding while recording: the compressor then
// runs over the whole WAV after Stop, as it did before.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "fake/fake_capture_control.h"
#include "fake_app.h"
#include "opus_compressor.h"
#include "prepared_opus_files.h"
#include "recording_manager.h"
#include "voice_signal.h"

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

}  // namespace

int main(int argc, char** argv) {
  double minutes = 10;
  double speed = 16;
  bool from_start = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc)
      minutes = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--speed") == 0 && i + 1 < argc)
      speed = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--from-start") == 0)
      from_start = true;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nemba-stop-bench-XXXXXX";
  fs::path work = mkdtemp(pattern.data());

  nemba::fake_capture::reset();
  auto prepared = from_start ? nullptr : std::make_shared<nemba::PreparedOpusFiles>();
  auto manager = nemba::RecordingManager::create(prepared);
  if (!manager) return 1;
  nemba::QuietApp app;
  if (auto started = manager.value()->start(work, app, false); !started) {
    std::fprintf(stderr, "start: %s\n", started.error().c_str());
    return 1;
  }

  constexpr std::size_t block_samples = 1920;  // 40 ms at 48 kHz
  const auto blocks = static_cast<std::uint64_t>(minutes * 60 * 48000 / block_samples);
  const auto block_wall = std::chrono::duration<double>(0.040 / speed);
  nemba::bench::VoiceSignal voice;
  std::vector<float> block(block_samples);
  const double cpu_before = cpu_seconds();
  const auto began = Clock::now();
  for (std::uint64_t k = 0; k < blocks; ++k) {
    for (float& s : block) s = static_cast<float>(voice.next()) / 32768.0f;
    nemba::fake_capture::push_input_block(block);
    std::this_thread::sleep_until(began + std::chrono::duration_cast<Clock::duration>(block_wall * (k + 1)));
  }
  const auto stop_at = Clock::now();
  const double recording_cpu = cpu_seconds() - cpu_before;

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

  std::printf("recorded %.1f min at %.0fx real time in %.1f s; cpu %.1f s, %.2f s per recorded minute\n",
              minutes, speed, ms_between(began, stop_at) / 1000, recording_cpu, recording_cpu / minutes);
  std::printf("stop answered in %.1f ms; Ogg in place %.1f ms after Stop (%s); %.2f MB\n",
              ms_between(stop_at, answered), ms_between(stop_at, in_place),
              compressed.value().prepared ? "encoded while recording" : "compressed from the start",
              static_cast<double>(compressed.value().ogg_size) / 1e6);
  fs::remove_all(work);
  return 0;
}
