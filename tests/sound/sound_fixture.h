#pragma once
// Helpers for tests that run against the private sound server of
// pulse_fixture.sh (registered with nemba_add_sound_test, which starts the
// server and sets the client environment). Child processes get argument
// vectors and are stopped by PID.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nemba::sound_test {

// The fixture's folder (NEMBA_PULSE_DIR); empty outside the fixture.
std::string fixture_dir();

// Runs a program to its end; its exit status, or -1 when it could not run.
int run(const std::vector<std::string>& argv);
// `pactl ARGS...`; true on exit status 0.
bool pactl(const std::vector<std::string>& args);

// A mono 48 kHz 16-bit WAV sine in the fixture's folder; its path.
std::string make_tone(double hz, double seconds, double amplitude = 0.5);

// A program running beside the test, stopped (SIGINT, then SIGKILL after
// two seconds) when the object goes.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv);
  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  ~Child();
  pid_t pid() const { return pid_; }
  bool running() const;
  void stop();

 private:
  pid_t pid_ = -1;
};

// paplay of `file` into `sink`.
Child play(const std::string& sink, const std::string& file);
// parec from `source`, its samples thrown away.
Child record_from(const std::string& source);

// The amplitude of the `hz` component of mono samples at `rate` (Goertzel);
// a full-scale sine gives about 1.0 (0.5 amplitude → about 0.5).
double tone_amplitude(const std::vector<float>& samples, uint32_t rate, double hz);

}  // namespace nemba::sound_test
