/*
 * Connects the detector core to the real readings and runs it on a thread of its own. spawn()
 * starts a named thread whose body builds the /proc process list, the default-source probe, the
 * steady clock and an output to the log and the app, then runs the generic run_loop(). That loop
 * announces the start, ticks at once and then once every poll interval until its stop token is
 * signalled. The recording flag is shared through a shared_ptr held by the thread.
 */
#include "meeting_detector/meeting_detector.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "lib/log.h"
#include "lib/thread_name.h"
#include "meeting_detector/proc_processes.h"
#include "platform/nemba_capture.h"

namespace nemba::meeting_detector {
namespace {

class ProcProcessList : public ProcessList {
 public:
  std::vector<std::string> names() override { return read_process_names(); }
};

// "Running somewhere": some stream records from the sound server's default source.
class DefaultSourceProbe : public MicrophoneProbe {
 public:
  std::optional<bool> in_use() override {
    int running = 0;
    // Any return other than 1 counts as a failed probe, which the detector skips rather than
    // taking as idle.
    if (nemba_default_input_running_somewhere(&running) != 1) return std::nullopt;
    return running != 0;
  }
};

class SteadyClock : public Clock {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
};

// Log lines on standard output, events to every window.
class AppOutput : public DetectorOutput {
 public:
  explicit AppOutput(AppHandle& app) : app_(app) {}
  void log(std::string_view line) override { log_progress_line(line); }
  void emit(std::string_view event, const Json& payload) override { app_.emit(event, payload); }

 private:
  AppHandle& app_;
};

}  // namespace

void run_loop(DetectorCore::Inputs inputs, DetectorOutput& output, bool trace, const std::stop_token& stop) {
  DetectorCore core(inputs, output, trace);
  core.announce_start();
  std::mutex mutex;
  // condition_variable_any can wait on a stop_token; the local mutex exists only because waiting
  // needs a lock, and nothing ever notifies.
  std::condition_variable_any woken;
  for (;;) {
    core.tick();
    std::unique_lock lock(mutex);
    // Woken early only by a stop request.
    woken.wait_for(lock, stop, kPollInterval, [] { return false; });
    // Checked after the wait, so a stop request made during a tick lets that tick finish before
    // the loop returns.
    if (stop.stop_requested()) return;
  }
}

void run_loop(AppHandle& app, const RecordingFlag& recording, const std::stop_token& stop) {
  ProcProcessList processes;
  DefaultSourceProbe microphone;
  SteadyClock clock;
  AppOutput output(app);
  // The shared_ptr captured by the thread's lambda keeps the flag alive for as long as the loop
  // runs.
  run_loop({processes, microphone, clock, *recording}, output,
           trace_setting(std::getenv("NEMBA_DETECTOR_TRACE")), stop);
}

Result<std::jthread> spawn(AppHandle& app, RecordingFlag recording) {
  try {
    // app is captured by reference, which is why it must outlive the thread; the flag's shared_ptr
    // is moved in.
    return std::jthread([&app, recording = std::move(recording)](const std::stop_token& stop) {
      name_this_thread("nemba-meeting-detector");
      run_loop(app, recording, stop);
    });
  } catch (const std::system_error&) {
    return fail("Failed to spawn meeting detector thread");
  }
}

}  // namespace nemba::meeting_detector
