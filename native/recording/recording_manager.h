#pragma once
// The recording manager: the one long-lived object through which the program
// controls recording. It owns the shared flags, the elapsed-time record and
// the sending end of the audio thread's command channel.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "lib/app_handle.h"
#include "lib/result.h"
#include "recording/audio_command.h"
#include "recording/recording_flags.h"
#include "recording/recording_follower.h"
#include "recording/recording_result.h"
#include "recording/recording_timing.h"

namespace nemba {

// What a page that comes back during a recording needs to carry on with it.
struct RecordingStatus {
  bool recording = false;
  bool paused = false;
  double elapsed_sec = 0.0;  // without pauses
};

class RecordingManager {
 public:
  // Starts the audio thread "nemba-audio". Fails with "Failed to spawn audio
  // thread" when it cannot be created. `follower`, when given, is told of
  // every recording's file from start to end.
  static Result<std::shared_ptr<RecordingManager>> create(
      std::shared_ptr<RecordingFollower> follower = nullptr);
  // Closes the command channel and joins the audio thread, which ends once it
  // has handled the commands already sent (unless stop_within gave up on it).
  ~RecordingManager();
  RecordingManager(const RecordingManager&) = delete;
  RecordingManager& operator=(const RecordingManager&) = delete;

  // `app` must outlive the recorder (the live tap publishes through it).
  Result<void> start(const std::filesystem::path& recordings_dir, AppHandle& app, bool capture_system_audio);
  Result<RecordingResult> stop();
  // stop() for the program's end: the audio thread is waited for at most
  // `limit`. One that has not answered by then is left to finish on its own
  // (the manager no longer joins it), and the error returned is "Audio thread
  // did not answer in time".
  Result<RecordingResult> stop_within(std::chrono::milliseconds limit);
  Result<void> pause();
  Result<void> resume();
  // Succeeds at once when nothing is recording.
  Result<void> discard();
  RecordingStatus status();

  const RecordingFlags& flags() const { return *flags_; }
  // A second handle to `is_recording`, for readers that may outlive this call.
  std::shared_ptr<const std::atomic<bool>> recording_flag() const {
    return std::shared_ptr<const std::atomic<bool>>(flags_, &flags_->is_recording);
  }
  // Samples written to the current recording's file so far (for measurements).
  std::uint64_t samples_written() const { return writer_state_->samples_written.load(); }

  RecordingManager(std::shared_ptr<RecordingFlags> flags, std::shared_ptr<WriterState> writer_state,
                   Sender<AudioCommand> commands, std::thread audio_thread);

 private:
  // Waits for the reply without a limit when `limit` is empty.
  template <class T, class Command>
  Result<T> request(Command command, ReplyReceiver<Result<T>> reply,
                    std::optional<std::chrono::milliseconds> limit = std::nullopt);
  Result<RecordingResult> send_stop(std::optional<std::chrono::milliseconds> limit);

  std::shared_ptr<RecordingFlags> flags_;
  std::shared_ptr<WriterState> writer_state_;
  std::mutex command_lock_;
  Sender<AudioCommand> commands_;
  std::mutex timing_mutex_;
  RecordingTiming timing_;
  std::thread audio_thread_;
  std::atomic<bool> audio_thread_abandoned_{false};
};

}  // namespace nemba
