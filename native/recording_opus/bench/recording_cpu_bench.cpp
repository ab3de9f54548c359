// What recording costs in CPU time, this program plus the sound server, per
// recorded minute, against a plain capture client (parec at the server's
// default latency) in the same run; and, after each recording, Stop → Ogg in
// place as the upload compresses it. Run it under the sound-server fixture:
//
//   tests/sound/pulse_fixture.sh run build/bin/nemba_recording_cpu_bench [--seconds N]
//
// A voice-like signal plays into the microphone's feed and a tone into the
// default sink throughout. Each phase lasts N seconds (60 by default): the
// players alone, parec on the microphone, parec on the microphone and on the
// default sink's monitor, then the recorder without and with system audio.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_app.h"
#include "opus_compressor.h"
#include "prepared_opus_files.h"
#include "recording_manager.h"
#include "voice_signal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double own_cpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

// The sound server's CPU time so far, from /proc.
double server_cpu(pid_t server) {
  std::ifstream stat("/proc/" + std::to_string(server) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;
  std::string field;
  for (char c : text.substr(close + 2)) {
    if (c == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  // Fields 14 and 15 of the file (utime, stime); the list starts at field 3.
  double ticks = std::atof(fields.at(11).c_str()) + std::atof(fields.at(12).c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t spawn(std::vector<std::string> argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Stops a child and answers its CPU time.
double stop_child(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

struct Phase {
  double client = 0;
  double server = 0;
};

void print(const char* name, const Phase& p, double seconds) {
  double per_minute = 60.0 / seconds;
  std::printf("%-44s client %5.2f s + server %5.2f s = %5.2f s per recorded minute\n", name,
              p.client * per_minute, p.server * per_minute, (p.client + p.server) * per_minute);
  std::fflush(stdout);
}

Phase parec(const std::vector<std::string>& devices, pid_t server, double seconds) {
  Phase phase;
  double before = server_cpu(server);
  std::vector<pid_t> children;
  children.reserve(devices.size());
  for (const auto& device : devices)
    children.push_back(
        spawn({"parec", "--device=" + device, "--format=s16le", "--rate=48000", "--channels=1"}));
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  for (pid_t child : children) phase.client += stop_child(child);
  phase.server = server_cpu(server) - before;
  return phase;
}

Phase record(nemba::RecordingManager& manager, nemba::PreparedOpusFiles* prepared, const fs::path& dir,
             bool system_audio, pid_t server, double seconds) {
  nemba::QuietApp app;
  Phase phase;
  double server_before = server_cpu(server);
  double own_before = own_cpu();
  if (auto started = manager.start(dir, app, system_audio); !started) {
    std::fprintf(stderr, "start: %s\n", started.error().c_str());
    std::exit(1);
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  auto stop_at = Clock::now();
  auto stopped = manager.stop();
  phase.client = own_cpu() - own_before;
  phase.server = server_cpu(server) - server_before;
  if (!stopped) {
    std::fprintf(stderr, "stop: %s\n", stopped.error().c_str());
    std::exit(1);
  }
  auto compressed = nemba::compress_wav_to_opus(stopped.value().file_path, prepared);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - stop_at).count();
  if (!compressed) {
    std::fprintf(stderr, "compress: %s\n", compressed.error().c_str());
    std::exit(1);
  }
  std::printf("  %.1f s recorded; Ogg in place %.1f ms after Stop\n", stopped.value().duration_sec, ms);
  fs::remove(compressed.value().ogg_path);
  return phase;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
  }
  const char* pulse_dir = std::getenv("NEMBA_PULSE_DIR");
  if (pulse_dir == nullptr) {
    std::fprintf(stderr, "run under tests/sound/pulse_fixture.sh\n");
    return 2;
  }
  pid_t server = 0;
  std::ifstream(fs::path(pulse_dir) / "pulse.pid") >> server;
  std::string pattern = (fs::temp_directory_path() / "nemba-cpu-bench-XXXXXX").string();
  fs::path work = mkdtemp(pattern.data());
  fs::path voice = work / "voice.wav";
  fs::path tone = work / "tone.wav";
  nemba::bench::write_voice_wav(voice, static_cast<std::uint64_t>((seconds * 6 + 30) * 48000));
  if (std::system(("sox -n -r 48000 -c 1 -b 16 " + tone.string() + " synth " +
                   std::to_string(seconds * 6 + 30) + " sine 440 vol 0.3")
                      .c_str()) != 0)
    return 1;
  pid_t mic_player = spawn({"paplay", "--device=mic_feed", voice.string()});
  pid_t system_player = spawn({"paplay", "--device=speakers", tone.string()});
  std::this_thread::sleep_for(std::chrono::seconds(2));

  std::printf("%.0f s per phase, nproc %u\n", seconds, std::thread::hardware_concurrency());
  Phase idle;
  {
    double before = server_cpu(server);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    idle.server = server_cpu(server) - before;
  }
  print("players alone (no capture)", idle, seconds);
  print("parec, microphone", parec({"builtin_mic"}, server, seconds), seconds);
  print("parec, microphone + speakers.monitor", parec({"builtin_mic", "speakers.monitor"}, server, seconds),
        seconds);

  {
    auto plain = nemba::RecordingManager::create();
    if (!plain) return 1;
    print("recorder, microphone, no encoding while recording",
          record(*plain.value(), nullptr, work / "plain", false, server, seconds), seconds);
  }
  auto files = std::make_shared<nemba::PreparedOpusFiles>();
  nemba::PreparedOpusFiles* prepared = files.get();
  auto manager = nemba::RecordingManager::create(files);
  if (!manager) return 1;
  print("recorder, microphone", record(*manager.value(), prepared, work / "mic", false, server, seconds),
        seconds);
  print("recorder, microphone + system audio",
        record(*manager.value(), prepared, work / "both", true, server, seconds), seconds);

  stop_child(mic_player);
  stop_child(system_player);
  fs::remove_all(work);
  return 0;
}
