/*
 * Runs one recording's system-audio start on its own thread and keeps track of those threads.
 * start_system_capture creates and starts a capture, then checks whether the requesting recording
 * is still the current one. Only then does it move the capture into the shared slot. Otherwise the
 * capture is stopped and dropped. SystemCaptureStarts owns the threads: each spawn first joins the
 * ones that have ended, and the destructor joins the rest.
 */
#include "system_audio/system_capture_start.h"

#include <system_error>
#include <thread>

#include "lib/log.h"
#include "lib/thread_name.h"
#include "system_audio/system_audio_texts.h"

namespace nemba {
namespace {

// Current means recording is still on and no newer recording has bumped the generation. A Stop or
// a new recording makes either half false.
bool is_current(const SystemCaptureRequest& request) {
  return request.is_recording->load() && request.generation->load() == request.own_generation;
}

}  // namespace

void start_system_capture(const SystemCaptureRequest& request) {
  auto capture = SystemAudioCapture::create();
  if (!capture) {
    log_failure_line("[Recording] system-audio capture is not available — mic only");
    return;
  }
  // start() blocks until the capture runs or fails, so this thread can wait here for the sound
  // server's time-outs.
  if (!capture->start()) {
    log_failure("[Recording] system-audio unavailable: {}", kPermissionText);
    return;
  }
  // The first check, without the slot's lock, tears down a capture whose recording has already
  // ended without touching the slot.
  if (!is_current(request)) {
    capture->stop();
    capture.reset();
    log_progress_line("[Recording] system-audio start superseded — tap torn down");
    return;
  }
  // The check is repeated under the slot's mutex. A recording that ended between the two checks
  // does not receive the capture.
  std::lock_guard lock(request.slot->mutex);
  if (is_current(request)) {
    log_progress_line("[Recording] system-audio capture started");
    request.slot->capture = std::move(capture);
  } else {
    capture->stop();
    capture.reset();
    log_progress_line("[Recording] system-audio start superseded at publish — tap torn down");
  }
}

SystemCaptureStarts::~SystemCaptureStarts() {
  // Blocks until every start thread still running has finished its start_system_capture call.
  for (Start& start : starts_) start.thread.join();
}

void SystemCaptureStarts::join_ended() {
  // Only threads that have stored `ended` are joined. That store is the thread's last step, so
  // these joins return at once, while running threads are left alone.
  std::erase_if(starts_, [](Start& start) {
    if (!start.ended->load()) return false;
    start.thread.join();
    return true;
  });
}

bool SystemCaptureStarts::spawn(SystemCaptureRequest request) {
  join_ended();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  // With room reserved before the thread exists, the push_back below needs no allocation. A
  // joinable std::thread is then never destroyed by a failed insert, which would call
  // std::terminate.
  starts_.reserve(starts_.size() + 1);  // so that a running thread always finds its place
  try {
    std::thread thread([request = std::move(request), ended] {
      name_this_thread("nemba-sysaudio-start");
      start_system_capture(request);
      ended->store(true);
    });
    starts_.push_back(Start{std::move(thread), std::move(ended)});
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace nemba
