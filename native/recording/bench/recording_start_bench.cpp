// Benchmark of a recording's start against a real sound server: the time from
// sending "start_recording" to the first microphone block written into the
// recording's file, over repeated starts. Run it under the test fixture:
//   tests/sound/pulse_fixture.sh run build/bin/nemba_recording_start_bench [starts]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "lib/command_router.h"
#include "recording/recording_commands.h"
#include "recording/recording_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

// App handle for running commands without windows or a tray. Data goes to the temporary folder,
// main-thread tasks run at once on the calling thread, and tray and deep-link setup answer
// failure.
class BenchApp : public nemba::AppHandle {
 public:
  explicit BenchApp(std::filesystem::path data) : data_(std::move(data)) {}
  std::shared_ptr<nemba::WindowHandle> window(std::string_view) override { return nullptr; }
  void emit(std::string_view, const nemba::Json&) override {}
  nemba::Result<std::filesystem::path> app_data_dir() override { return data_; }
  void run_on_main(std::function<void()> task) override { task(); }
  nemba::Result<void> build_tray(nemba::TrayMenu) override { return nemba::fail("none"); }
  nemba::Result<void> register_deep_link_schemes() override { return nemba::fail("none"); }
  void exit(int) override {}
  void restart() override {}

 private:
  std::filesystem::path data_;
};

// Timings in milliseconds for one mode, with one entry per start in each vector. Both are measured
// from the moment the command was sent.
struct Figures {
  std::vector<double> answered_ms;     // command sent → its answer
  std::vector<double> first_block_ms;  // command sent → first block in the file
};

// Picks a value from a sorted copy by truncating the index, with no interpolation. With 30 values,
// q 0.9 gives index 26 (0.9 × 29 = 26.1), q 0 gives the minimum and q 1 the maximum.
double percentile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

void print(const char* mode, const Figures& f) {
  std::printf(
      "%-22s answered: median %6.1f ms, p90 %6.1f ms | first block: median %6.1f ms, p90 %6.1f ms, "
      "min %6.1f ms, max %6.1f ms\n",
      mode, percentile(f.answered_ms, 0.5), percentile(f.answered_ms, 0.9), percentile(f.first_block_ms, 0.5),
      percentile(f.first_block_ms, 0.9), percentile(f.first_block_ms, 0.0),
      percentile(f.first_block_ms, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nemba;
  // The sound server is reached through PULSE_SERVER. Without it the bench refuses to run and
  // exits with 2.
  if (std::getenv("PULSE_SERVER") == nullptr) {
    std::fprintf(stderr, "run me under tests/sound/pulse_fixture.sh run\n");
    return 2;
  }
  // Starts per mode: the first argument, or 30 when none is given.
  const int starts = argc > 1 ? std::atoi(argv[1]) : 30;
  char pattern[] = "/tmp/nemba-start-bench-XXXXXX";
  const std::filesystem::path data = ::mkdtemp(pattern);

  auto created = RecordingManager::create();
  if (!created) {
    std::fprintf(stderr, "%s\n", created.error().c_str());
    return 1;
  }
  std::shared_ptr<RecordingManager> recorder = created.value();
  CommandTable commands;
  commands.add(recording_commands(recorder));
  BenchApp app(data);
  TaskRuntime runtime;

  // Dispatches a command and blocks on a promise until its answer arrives. It is used only where
  // completion matters, not timing.
  auto send = [&](const char* name, Json args) {
    std::promise<CommandAnswer> answer;
    CommandCall call{name, std::move(args), "main", [&](CommandAnswer a) { answer.set_value(std::move(a)); }};
    dispatch_command(commands, std::move(call), app, runtime);
    return answer.get_future().get();
  };

  std::printf("recording starts: %d per mode, nproc %ld\n", starts, ::sysconf(_SC_NPROCESSORS_ONLN));
  // Microphone only first, then with system audio mixed in, each mode with its own figures.
  for (bool system_audio : {false, true}) {
    Figures figures;
    for (int i = 0; i < starts; ++i) {
      // Taken before dispatch, so the dispatch itself counts toward both figures.
      const auto sent = Clock::now();
      std::promise<CommandAnswer> answer;
      auto future = answer.get_future();
      CommandCall call{"start_recording", Json{{"captureSystemAudio", system_audio}}, "main",
                       [&](CommandAnswer a) { answer.set_value(std::move(a)); }};
      dispatch_command(commands, std::move(call), app, runtime);
      // Both moments are watched from here: the first block may land before the answer does.
      std::optional<Clock::time_point> answered, written;
      // Polls every 100 µs until both the answer and the first written samples have been seen.
      // Each figure is therefore accurate to about that step plus the poll's own work.
      while (!answered || !written) {
        if (!answered && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
          answered = Clock::now();
          if (CommandAnswer started = future.get(); !started) {
            std::fprintf(stderr, "start failed: %s\n", started.error().c_str());
            return 1;
          }
        }
        // The first block counts once the manager reports that it is recording and that more than
        // zero samples have been written.
        if (!written && recorder->flags().is_recording.load() && recorder->samples_written() > 0) {
          written = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      figures.answered_ms.push_back(std::chrono::duration<double, std::milli>(*answered - sent).count());
      figures.first_block_ms.push_back(std::chrono::duration<double, std::milli>(*written - sent).count());
      (void)send("discard_recording", Json::object());
      // After the discard has been answered, a 50 ms pause separates this start from the next one.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    print(system_audio ? "with system audio:" : "microphone only:", figures);
  }
  // Waits for the runtime's tasks to finish before the temporary folder is removed.
  runtime.join();
  std::filesystem::remove_all(data);
  return 0;
}
