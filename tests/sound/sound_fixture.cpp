/*
 * Runs the helper programs the sound tests need as child processes, started through posix_spawnp
 * with the test's own environment so they talk to the same sound server. run and pactl wait for
 * the program to exit; Child keeps one running beside the test until it is stopped or destroyed.
 * make_tone asks sox for a WAV file in the fixture's folder, and tone_amplitude measures one
 * frequency in captured samples with the Goertzel recurrence.
 */
#include "tests/sound/sound_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace nemba::sound_test {
namespace {
// The argument array must end in nullptr; its c_str pointers stay valid because argv outlives the
// spawn call. When quiet, only stdout goes to /dev/null and stderr still reaches the test log.
pid_t spawn(const std::vector<std::string>& argv, bool quiet) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int wait_exit(pid_t pid) {
  int status = 0;
  // Retries when a signal interrupts the wait; any other failure, or a child ended by a signal,
  // gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

std::string fixture_dir() {
  const char* dir = std::getenv("NEMBA_PULSE_DIR");
  return dir != nullptr ? dir : "";
}

int run(const std::vector<std::string>& argv) {
  pid_t pid = spawn(argv, true);
  return pid < 0 ? -1 : wait_exit(pid);
}

bool pactl(const std::vector<std::string>& args) {
  // timeout stops pactl after 5 s so a hung server cannot stall a test; that exit is nonzero, so
  // pactl then answers false.
  std::vector<std::string> argv{"timeout", "5", "pactl"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv) == 0;
}

std::string make_tone(double hz, double seconds, double amplitude) {
  // The process id plus the counter keeps names apart, for example the second tone of process 1234
  // is tone1234_2.wav.
  static int counter = 0;
  std::string path =
      fixture_dir() + "/tone" + std::to_string(getpid()) + "_" + std::to_string(++counter) + ".wav";
  int status = run({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", path, "synth", std::to_string(seconds),
                    "sine", std::to_string(hz), "vol", std::to_string(amplitude)});
  return status == 0 ? path : "";
}

Child::Child(const std::vector<std::string>& argv) : pid_(spawn(argv, true)) {}

// The moved-from object gets -1, so its destructor neither signals nor reaps the process.
Child::Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

Child::~Child() { stop(); }

bool Child::running() const {
  if (pid_ < 0) return false;
  return waitpid(pid_, nullptr, WNOHANG) == 0;
}

void Child::stop() {
  if (pid_ < 0) return;
  kill(pid_, SIGINT);
  // 200 polls of 10 ms give the two seconds before SIGKILL and a blocking reap.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) != 0) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

Child play(const std::string& sink, const std::string& file) {
  return Child({"paplay", "--device=" + sink, file});
}

Child record_from(const std::string& source) {
  return Child({"parec", "--device=" + source, "--raw", "/dev/null"});
}

double tone_amplitude(const std::vector<float>& samples, uint32_t rate, double hz) {
  if (samples.empty() || rate == 0) return 0.0;
  double omega = 2.0 * M_PI * hz / rate;
  double coeff = 2.0 * std::cos(omega);
  double s1 = 0.0, s2 = 0.0;
  for (float x : samples) {
    // Goertzel recurrence: s0 = x + 2cos(ω)·s1 − s2 over every sample.
    double s0 = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  // Scaling by 2/N turns the bin magnitude into amplitude, so a full-scale sine gives about 1.0.
  return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

}  // namespace nemba::sound_test
