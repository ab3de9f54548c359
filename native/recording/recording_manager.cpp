#include "recording_manager.h"

#include <system_error>
#include <thread>

#include "audio_thread.h"
#include "log.h"
#include "system_capture_start.h"
#include "wall_clock.h"

namespace nemba {

Result<std::shared_ptr<RecordingManager>> RecordingManager::create() {
  auto flags = std::make_shared<RecordingFlags>();
  auto [sender, receiver] = make_channel<AudioCommand>();
  try {
    std::thread([receiver = std::move(receiver), flags]() mutable {
      name_this_thread("nemba-audio");
      run_audio_thread(std::move(receiver), std::move(flags));
    }).detach();
  } catch (const std::system_error&) {
    return fail("Failed to spawn audio thread");
  }
  return std::make_shared<RecordingManager>(std::move(flags), std::move(sender));
}

RecordingManager::RecordingManager(std::shared_ptr<RecordingFlags> flags, Sender<AudioCommand> commands)
    : flags_(std::move(flags)), commands_(std::move(commands)) {}

template <class T, class Command>
Result<T> RecordingManager::request(Command command, ReplyReceiver<Result<T>> reply) {
  bool sent;
  {
    std::lock_guard lock(command_lock_);
    sent = commands_.send(AudioCommand{std::move(command)});
  }
  if (!sent) return fail("Audio thread not running");
  auto answer = reply.wait();
  if (!answer) return fail("Audio thread did not respond");
  return std::move(*answer);
}

Result<void> RecordingManager::start(const std::filesystem::path& recordings_dir, AppHandle& app,
                                     bool capture_system_audio) {
  if (flags_->is_recording.load()) return fail("Already recording");
  auto [sender, receiver] = make_reply<Result<void>>();
  auto answer = request<void>(StartCommand{&app, recordings_dir, capture_system_audio, std::move(sender)},
                              std::move(receiver));
  if (answer) {
    std::lock_guard lock(timing_mutex_);
    timing_started(timing_, MonotonicClock::now());
  }
  return answer;
}

Result<RecordingResult> RecordingManager::stop() {
  if (!flags_->is_recording.load()) return fail("Not recording");
  double active_secs;
  {
    std::lock_guard lock(timing_mutex_);
    active_secs = take_active_secs(timing_, MonotonicClock::now());
  }
  auto [sender, receiver] = make_reply<Result<RecordingResult>>();
  return request<RecordingResult>(StopCommand{active_secs, std::move(sender)}, std::move(receiver));
}

Result<void> RecordingManager::pause() {
  if (!flags_->is_recording.load()) return fail("Not recording");
  flags_->is_paused.exchange(true);
  {
    std::lock_guard lock(timing_mutex_);
    timing_paused(timing_, MonotonicClock::now());
  }
  log_progress_line("[Recording] paused");
  return {};
}

Result<void> RecordingManager::resume() {
  if (!flags_->is_recording.load()) return fail("Not recording");
  flags_->is_paused.exchange(false);
  flags_->last_sound_ms.exchange(unix_millis_now());
  {
    std::lock_guard lock(timing_mutex_);
    timing_resumed(timing_, MonotonicClock::now());
  }
  log_progress_line("[Recording] resumed");
  return {};
}

Result<void> RecordingManager::discard() {
  if (!flags_->is_recording.load()) return {};
  auto [sender, receiver] = make_reply<Result<void>>();
  return request<void>(DiscardCommand{std::move(sender)}, std::move(receiver));
}

}  // namespace nemba
