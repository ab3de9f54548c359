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
// After each recording it prints the CPU time of the program's threads (by
// name) and at the end the ratios of the recorder with system audio to parec
// on the microphone and the monitor: in all, and the clients alone.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lib/tests/fake_app.h"
#include "recording/recording_manager.h"
#include "recording_opus/bench/voice_signal.h"
#include "recording_opus/opus_compressor.h"
#include "recording_opus/prepared_opus_files.h"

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

struct TaskCpu {
  std::string name;
  double seconds = 0;
};

// A process's or a thread's name and CPU time so far, from its stat file.
TaskCpu read_stat(const fs::path& stat_path) {
  std::ifstream stat(stat_path);
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  auto open = text.find('(');
  auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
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
  if (fields.size() < 13) return {};
  // Fields 14 and 15 of the file (utime, stime); the list starts at field 3.
  double ticks = std::atof(fields[11].c_str()) + std::atof(fields[12].c_str());
  return {text.substr(open + 1, close - open - 1), ticks / static_cast<double>(sysconf(_SC_CLK_TCK))};
}

double server_cpu(pid_t server) { return read_stat("/proc/" + std::to_string(server) + "/stat").seconds; }

// This process's threads by id.
std::map<std::string, TaskCpu> threads_now() {
  std::map<std::string, TaskCpu> threads;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/task", error))
    threads[entry.path().filename().string()] = read_stat(entry.path() / "stat");
  return threads;
}

// What each thread name took between the two readings, per recorded minute,
// most first; threads that ended before `after` are not in it.
void print_threads(const std::map<std::string, TaskCpu>& before, const std::map<std::string, TaskCpu>& after,
                   double seconds) {
  std::map<std::string, double> by_name;
  for (const auto& [id, task] : after) {
    auto earlier = before.find(id);
    by_name[task.name] += task.seconds - (earlier == before.end() ? 0.0 : earlier->second.seconds);
  }
  std::vector<std::pair<std::string, double>> rows(by_name.begin(), by_name.end());
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [name, cpu] : rows)
    std::printf("    thread %-18s %5.2f s\n", name.c_str(), cpu * 60.0 / seconds);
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

void print_ratio(const char* name, const Phase& ours, const Phase& plain) {
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf("%s: %.2fx in all (client + server), %.2fx the clients alone\n", name,
              ratio(ours.client + ours.server, plain.client + plain.server),
              ratio(ours.client, plain.client));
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
  auto threads_at_start = threads_now();
  if (auto started = manager.start(dir, app, system_audio); !started) {
    std::fprintf(stderr, "start: %s\n", started.error().c_str());
    std::exit(1);
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  auto threads_at_stop = threads_now();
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
  std::printf("  %.1f s recorded; Ogg in place %.1f ms after Stop; per recorded minute until Stop:\n",
              stopped.value().duration_sec, ms);
  print_threads(threads_at_start, threads_at_stop, seconds);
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
  Phase parec_mic = parec({"builtin_mic"}, server, seconds);
  print("parec, microphone", parec_mic, seconds);
  Phase parec_both = parec({"builtin_mic", "speakers.monitor"}, server, seconds);
  print("parec, microphone + speakers.monitor", parec_both, seconds);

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
  Phase mic = record(*manager.value(), prepared, work / "mic", false, server, seconds);
  print("recorder, microphone", mic, seconds);
  Phase both = record(*manager.value(), prepared, work / "both", true, server, seconds);
  print("recorder, microphone + system audio", both, seconds);
  print_ratio("recorder, microphone / parec, microphone", mic, parec_mic);
  print_ratio("recorder, microphone + system audio / parec, microphone + monitor", both, parec_both);

  stop_child(mic_player);
  stop_child(system_player);
  fs::remove_all(work);
  return 0;
}
