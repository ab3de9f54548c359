/*
 * Forwards start, stop and discard as commands over a channel to the audio thread and waits on a
 * one-shot reply for each, while pause, resume and status act directly on the shared atomic flags
 * and the elapsed-time record. create builds the flags and writer state that the thread and the
 * manager share, and hands the manager the sending end. command_lock_ orders sends against the
 * destructor's closing of the channel; timing_mutex_ guards the timing record. Timing starts only
 * after the thread confirms a start, and a stop computes the active seconds before its command
 * goes out, so the thread receives them with it.
 */
#include "recording/recording_manager.h"

#include <system_error>
#include <thread>

#include "lib/log.h"
#include "lib/thread_name.h"
#include "recording/audio_thread.h"
#include "recording/wall_clock.h"

namespace nemba {

Result<std::shared_ptr<RecordingManager>> RecordingManager::create(
    std::shared_ptr<RecordingFollower> follower) {
  auto flags = std::make_shared<RecordingFlags>();
  auto writer_state = std::make_shared<WriterState>();
  // The receiving end goes to the audio thread and the sending end stays with the manager, so
  // closing the sender is how the thread is told to end.
  auto [sender, receiver] = make_channel<AudioCommand>();
  std::thread audio_thread;
  try {
    // The lambda holds its own shared pointers, so the flags and writer state live as long as
    // either side needs them; the follower is moved in and belongs to the thread alone.
    audio_thread = std::thread([receiver = std::move(receiver), flags, writer_state,
                                follower = std::move(follower)]() mutable {
      name_this_thread("nemba-audio");
      run_audio_thread(std::move(receiver), std::move(flags), std::move(writer_state), std::move(follower));
    });
  } catch (const std::system_error&) {
    // std::thread reports a thread the system cannot start by throwing std::system_error; no
    // thread exists then, so nothing needs joining.
    return fail("Failed to spawn audio thread");
  }
  return std::make_shared<RecordingManager>(std::move(flags), std::move(writer_state), std::move(sender),
                                            std::move(audio_thread));
}

RecordingManager::RecordingManager(std::shared_ptr<RecordingFlags> flags,
                                   std::shared_ptr<WriterState> writer_state, Sender<AudioCommand> commands,
                                   std::thread audio_thread)
    : flags_(std::move(flags)),
      writer_state_(std::move(writer_state)),
      commands_(std::move(commands)),
      audio_thread_(std::move(audio_thread)) {}

RecordingManager::~RecordingManager() {
  {
    // Dropping the sending end closes the channel; the thread then ends.
    std::lock_guard lock(command_lock_);
    // The sender is moved into a local that dies at the end of this block, so the channel closes
    // while command_lock_ is held and no request can be sending at that moment.
    Sender<AudioCommand> closing = std::move(commands_);
  }
  // The audio thread never holds the manager, so this never runs on it. It
  // owns everything it uses, so one given up on may finish after the manager.
  if (!audio_thread_.joinable()) return;
  // A thread that stop_within stopped waiting for is detached rather than joined, so the program's
  // end does not wait on it after all.
  if (audio_thread_abandoned_.load()) {
    audio_thread_.detach();
  } else {
    audio_thread_.join();
  }
}

template <class T, class Command>
Result<T> RecordingManager::request(Command command, ReplyReceiver<Result<T>> reply,
                                    std::optional<std::chrono::milliseconds> limit) {
  // Only the send is under command_lock_; the wait for the reply happens outside it.
  bool sent;
  {
    std::lock_guard lock(command_lock_);
    sent = commands_.send(AudioCommand{std::move(command)});
  }
  if (!sent) return fail("Audio thread not running");
  std::optional<Result<T>> answer;
  if (!limit) {
    answer = reply.wait();
  } else if (!reply.wait_for(*limit, answer)) {
    audio_thread_abandoned_.store(true);
    return fail("Audio thread did not answer in time");
  }
  // An empty answer is reported as the thread not responding.
  if (!answer) return fail("Audio thread did not respond");
  return std::move(*answer);
}

Result<void> RecordingManager::start(const std::filesystem::path& recordings_dir, AppHandle& app,
                                     bool capture_system_audio) {
  // A quick check of the flag the audio thread keeps; the thread handles the command itself.
  if (flags_->is_recording.load()) return fail("Already recording");
  auto [sender, receiver] = make_reply<Result<void>>();
  auto answer = request<void>(StartCommand{&app, recordings_dir, capture_system_audio, std::move(sender)},
                              std::move(receiver));
  // A failed start leaves the timing record untouched.
  if (answer) {
    std::lock_guard lock(timing_mutex_);
    timing_started(timing_, MonotonicClock::now());
  }
  return answer;
}

Result<RecordingResult> RecordingManager::stop() { return send_stop(std::nullopt); }

Result<RecordingResult> RecordingManager::stop_within(std::chrono::milliseconds limit) {
  return send_stop(limit);
}

Result<RecordingResult> RecordingManager::send_stop(std::optional<std::chrono::milliseconds> limit) {
  if (!flags_->is_recording.load()) return fail("Not recording");
  double active_secs;
  {
    std::lock_guard lock(timing_mutex_);
    // Taking clears the start, so a status read while the stop is still under way reports 0.0
    // seconds.
    active_secs = take_active_secs(timing_, MonotonicClock::now());
  }
  auto [sender, receiver] = make_reply<Result<RecordingResult>>();
  return request<RecordingResult>(StopCommand{active_secs, std::move(sender)}, std::move(receiver), limit);
}

Result<void> RecordingManager::pause() {
  if (!flags_->is_recording.load()) return fail("Not recording");
  // Pausing twice is allowed: timing_paused keeps the first pause's start.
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
  // The time of the last loud block restarts at the resume, so the paused span does not count as
  // time since the last loud block.
  flags_->last_sound_ms.exchange(unix_millis_now());
  {
    std::lock_guard lock(timing_mutex_);
    timing_resumed(timing_, MonotonicClock::now());
  }
  log_progress_line("[Recording] resumed");
  return {};
}

Result<void> RecordingManager::discard() {
  // With nothing recording there is no command to send.
  if (!flags_->is_recording.load()) return {};
  auto [sender, receiver] = make_reply<Result<void>>();
  return request<void>(DiscardCommand{std::move(sender)}, std::move(receiver));
}

RecordingStatus RecordingManager::status() {
  RecordingStatus status;
  // When not recording, `paused` and `elapsed_sec` keep their defaults.
  status.recording = flags_->is_recording.load();
  if (!status.recording) return status;
  status.paused = flags_->is_paused.load();
  std::lock_guard lock(timing_mutex_);
  status.elapsed_sec = active_secs(timing_, MonotonicClock::now());
  return status;
}

}  // namespace nemba
