// Compresses a generated long recording with our compressor and with opusenc
// at the same bit rate, complexity and frame size, each in a child process,
// and prints the wall and CPU times, their ratio and both peak memories.
//
//   nemba_opus_bench [--minutes N] [--rounds N] [--keep]
#include <opus.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "recording_opus/bench/voice_signal.h"
#include "recording_opus/opus_compressor.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// One child's measurements; ok is set only when the child exited normally with status 0, and a
// failed spawn leaves every field at zero.
struct Run {
  double wall_seconds = 0;
  double cpu_seconds = 0;
  double peak_mib = 0;
  bool ok = false;
};

// The child's own high-water mark of resident memory (VmHWM), 0 once it is gone.
double peak_mib_of(pid_t pid) {
  // VmHWM is given in kB, so a line "VmHWM:   20480 kB" yields 20480 / 1024 = 20.0 MiB; when the
  // status file cannot be opened the loop reads nothing and 0 comes back.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;  // kB
  }
  return 0;
}

// The peak is read from /proc while the child runs: the rusage of a spawned
// child also counts the memory of the process that started it.
Run run_child(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (const auto& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  Run run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a full path.
  if (posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return run;
  siginfo_t info{};
  for (;;) {
    // WNOWAIT leaves the exited child unreaped, so its /proc entry can still be read; si_pid is
    // cleared first because, under WNOHANG, a zero si_pid is how the call signals that the child
    // has not yet exited.
    info.si_pid = 0;
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      break;
    // Sampled every 20 ms; since VmHWM is a high-water mark, a spike between two samples still
    // shows in the next one.
    run.peak_mib = std::max(run.peak_mib, peak_mib_of(pid));
    usleep(20000);
  }
  int status = 0;
  rusage usage{};
  // Only now is the child reaped, and the rusage it gives covers that child alone.
  wait4(pid, &status, 0, &usage);
  run.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                    usage.ru_stime.tv_usec / 1e6;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// A fresh 48 kHz mono VOIP encoder reports libopus's default complexity, which is then passed to
// opusenc so both sides encode at the same setting.
int default_complexity() {
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
  opus_int32 complexity = 0;
  opus_encoder_ctl(encoder, OPUS_GET_COMPLEXITY(&complexity));
  opus_encoder_destroy(encoder);
  return complexity;
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode: main spawns itself through /proc/self/exe with these two arguments, so our
  // compressor's time and memory are measured in a process of their own.
  if (argc == 3 && std::strcmp(argv[1], "--compress") == 0) {
    auto result = nemba::compress_wav_to_opus(argv[2]);
    if (!result) std::fprintf(stderr, "%s\n", result.error().c_str());
    return result ? 0 : 1;
  }
  double minutes = 60;
  int rounds = 1;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc)
      minutes = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
      rounds = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--keep") == 0)
      keep = true;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nemba-opus-bench-XXXXXX";
  fs::path work = mkdtemp(pattern.data());
  fs::path source = work / "source.wav";
  // At 48000 samples per second, the default 60 minutes gives 60 × 60 × 48000 = 172,800,000
  // samples.
  const auto samples = static_cast<std::uint64_t>(minutes * 60 * 48000);
  std::printf("generating %.0f min of 48000 Hz mono audio in %s\n", minutes, work.c_str());
  std::fflush(stdout);
  nemba::bench::write_voice_wav(source, samples);
  std::printf("WAV: %.1f MB\n", fs::file_size(source) / 1e6);

  const std::string complexity = std::to_string(default_complexity());
  // An absolute path to this program, since run_child cannot look names up in PATH.
  const std::string self = fs::read_symlink("/proc/self/exe");
  Run ours_total, theirs_total;
  double ours_peak = 0, theirs_peak = 0;
  std::uintmax_t ours_size = 0, theirs_size = 0;
  for (int round = 0; round < rounds; ++round) {
    // The compressor removes its input, so it gets a second name of the same file.
    fs::path wav = work / "nemba_recording_1.wav";
    // The same name is linked again every round, which works only while the previous round's link
    // is gone.
    fs::create_hard_link(source, wav);
    Run ours = run_child({self, "--compress", wav});
    fs::path reference = work / "reference.opus";
    Run theirs = run_child({"/usr/bin/opusenc", "--quiet", "--bitrate", "32", "--comp", complexity,
                            "--framesize", "60", "--speech", source, reference});
    if (!ours.ok || !theirs.ok) {
      std::fprintf(stderr, "a run failed (ours %d, opusenc %d)\n", ours.ok, theirs.ok);
      return 1;
    }
    // Only the last round's output sizes are kept for the summary.
    ours_size = fs::file_size(work / "nemba_recording_1.ogg");
    theirs_size = fs::file_size(reference);
    std::printf(
        "round %d: ours %.2f s wall / %.2f s cpu, %.1f MiB peak; opusenc %.2f s wall / %.2f s cpu, %.1f MiB "
        "peak\n",
        round + 1, ours.wall_seconds, ours.cpu_seconds, ours.peak_mib, theirs.wall_seconds,
        theirs.cpu_seconds, theirs.peak_mib);
    std::fflush(stdout);
    ours_total.wall_seconds += ours.wall_seconds;
    ours_total.cpu_seconds += ours.cpu_seconds;
    theirs_total.wall_seconds += theirs.wall_seconds;
    theirs_total.cpu_seconds += theirs.cpu_seconds;
    ours_peak = std::max(ours_peak, ours.peak_mib);
    theirs_peak = std::max(theirs_peak, theirs.peak_mib);
    // Our Ogg is removed between rounds, while opusenc writes over reference.opus each time.
    fs::remove(work / "nemba_recording_1.ogg");
  }
  // Wall times summed over all rounds; for example 66 s against 60 s gives 1.100, which still
  // counts as met.
  const double ratio = ours_total.wall_seconds / theirs_total.wall_seconds;
  std::printf("settings: 32 kbit/s, complexity %s, 60 ms frames\n", complexity.c_str());
  std::printf("output: ours %.2f MB, opusenc %.2f MB\n", ours_size / 1e6, theirs_size / 1e6);
  std::printf("time ratio (ours / opusenc, wall): %.3f (goal <= 1.10: %s); cpu ratio %.3f\n", ratio,
              ratio <= 1.10 ? "met" : "missed", ours_total.cpu_seconds / theirs_total.cpu_seconds);
  // The peak is the largest of any round, not a sum across rounds.
  std::printf("peak memory: ours %.1f MiB (goal < 32 MiB: %s), opusenc %.1f MiB\n", ours_peak,
              ours_peak < 32 ? "met" : "missed", theirs_peak);
  // With --keep the work folder and its WAV stay for inspection.
  if (!keep) fs::remove_all(work);
  return 0;
}
