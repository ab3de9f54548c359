#include "system_capture_start.h"

#include <system_error>
#include <thread>

#include "log.h"
#include "system_audio_texts.h"
#include "thread_name.h"

namespace nemba {
namespace {

bool is_current(const SystemCaptureRequest& request) {
  return request.is_recording->load() && request.generation->load() == request.own_generation;
}

}  // namespace

void start_system_capture(const SystemCaptureRequest& request) {
  auto capture = SystemAudioCapture::create();
  if (!capture) {
    log_failure_line("[Recording] system-audio requires macOS 14.2+ — mic only");
    return;
  }
  if (!capture->start()) {
    log_failure("[Recording] system-audio unavailable: {}", kPermissionText);
    return;
  }
  if (!is_current(request)) {
    capture->stop();
    capture.reset();
    log_progress_line("[Recording] system-audio start superseded — tap torn down");
    return;
  }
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

bool spawn_system_capture_start(SystemCaptureRequest request) {
  try {
    std::thread([request = std::move(request)] {
      name_this_thread("nemba-sysaudio-start");
      start_system_capture(request);
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace nemba
