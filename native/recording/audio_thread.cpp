/*
 * Runs the recorder's audio thread: run_audio_thread takes Start, Stop and Discard commands one at
 * a time and replies with the result of the matching AudioThread method. start pins the built-in
 * microphone to 48 kHz, picks a device, creates and arms the WAV file under a new generation,
 * optionally spawns system-audio capture into a CaptureSlot, then builds and plays the input
 * stream whose callback feeds on_mic_block. stop and discard raise the generation and clear the
 * flags before closing the stream; stop then finalizes the file, may rewrite its header rate, and
 * tells the follower. Every move of the writer into or out of the shared state here happens under
 * writer_mutex.
 */
#include "recording/audio_thread.h"

#include <cerrno>
#include <optional>

#include <fmt/format.h>

#include "lib/durable_folders.h"
#include "lib/log.h"
#include "lib/os_error.h"
#include "lib/path_text.h"
#include "platform/input_stream/input_stream.h"
#include "platform/nemba_capture.h"
#include "platform/server_session.h"
#include "recording/header_repair.h"
#include "recording/mic_callback.h"
#include "recording/periodic_sync.h"
#include "recording/recording_file.h"
#include "recording/wall_clock.h"
#include "system_audio/system_capture_start.h"

namespace nemba {
namespace {

// The rate asked of the built-in microphone, and the header rate assumed before a start reads the
// real one.
constexpr std::uint32_t kWantedRate = 48000;
// Twice a second, so that a power cut costs well under two seconds of audio.
constexpr std::chrono::milliseconds kSyncInterval{500};

class AudioThread {
 public:
  AudioThread(std::shared_ptr<RecordingFlags> flags, std::shared_ptr<WriterState> writer_state,
              std::shared_ptr<RecordingFollower> follower)
      : flags_(std::move(flags)), writer_state_(std::move(writer_state)), follower_(std::move(follower)) {}

  Result<void> start(AppHandle* app, const std::filesystem::path& dir, bool capture_system_audio);
  Result<RecordingResult> stop(double active_secs);
  Result<void> discard();

 private:
  Result<audio::Device> choose_device();
  Result<audio::InputStream> build_stream(const audio::Device& device, const audio::InputConfig& config,
                                          std::shared_ptr<CaptureCallbackState> state);
  Result<void> undo_start(Error error);
  void disarm();
  void stop_input_stream();
  void take_writer_out();
  void teardown_capture();
  std::uint32_t checked_rate(const std::filesystem::path& path, std::uint32_t rate, std::uint64_t samples,
                             double active_secs);

  std::shared_ptr<RecordingFlags> flags_;
  std::shared_ptr<WriterState> writer_state_;
  std::shared_ptr<RecordingFollower> follower_;
  // Set once the WAV file exists and cleared by stop, discard and a failed start; stop fails with
  // "No recording file" while it is empty.
  std::optional<std::filesystem::path> current_path_;
  // The rate written into the current file's header; stop checks it against the measured rate.
  std::uint32_t current_rate_ = kWantedRate;
  std::optional<audio::InputStream> stream_;
  std::optional<PeriodicSync> sync_;  // of the current recording's file
  // The current recording's system-audio slot, torn down when the recording ends or before a new
  // slot replaces it.
  std::shared_ptr<CaptureSlot> capture_slot_;
  SystemCaptureStarts capture_starts_;
};

// A device matches the built-in name when either name contains the other, so the built-in name
// "Built-in Microphone" would match a device named "Built-in Microphone (Analog)". Devices without
// inputs or a name are skipped; with no built-in name, a failed listing or no match, the default
// input device is used, and only when that is missing does the call fail.
Result<audio::Device> AudioThread::choose_device() {
  if (auto builtin = builtin_input_device_name()) {
    const std::string& b = *builtin;
    if (auto devices = audio::input_devices()) {
      for (const audio::Device& device : devices.value()) {
        if (!device.has_inputs || !device.name) continue;
        const std::string& n = *device.name;
        if (n == b || n.find(b) != std::string::npos || b.find(n) != std::string::npos) {
          log_progress("[Recording] using built-in mic: {}", quoted_literal(n));
          return device;
        }
      }
    }
  }
  if (auto fallback = audio::default_input_device()) return *fallback;
  return fail("No microphone found. Please connect a microphone.");
}

// The stream's data callback: nothing may unwind into the input-stream layer.
template <class Sample>
audio::DataCallback<Sample> block_callback(std::shared_ptr<CaptureCallbackState> state) {
  // The callback holds the shared state, which therefore lives as long as the stream keeps the
  // callback.
  return [state = std::move(state)](const Sample* samples, std::size_t count, const audio::InputInfo&) {
    try {
      on_mic_block(*state, samples, count);
    } catch (...) {
      // Only a failed allocation for an unusually large block can get here; the block is lost.
    }
  };
}

Result<audio::InputStream> AudioThread::build_stream(const audio::Device& device,
                                                     const audio::InputConfig& config,
                                                     std::shared_ptr<CaptureCallbackState> state) {
  audio::StreamFormat format{config.channels, config.sample_rate, kBlockCapacity};
  // The error callback carries this recording's generation together with the shared writer state,
  // and passes both to on_stream_error with the description.
  auto on_error = [ws = writer_state_, generation = state->generation](const std::string& description) {
    on_stream_error(*ws, generation, description);
  };
  auto built = [&]() -> Result<audio::InputStream> {
    switch (config.format) {
      case audio::SampleFormat::F32:
        return audio::build_input_stream_f32(device, format, block_callback<float>(state), on_error);
      case audio::SampleFormat::I16:
        return audio::build_input_stream_i16(device, format, block_callback<std::int16_t>(state), on_error);
      case audio::SampleFormat::U16:
        return audio::build_input_stream_u16(device, format, block_callback<std::uint16_t>(state), on_error);
      default:
        return fail(fmt::format("Unsupported audio format ({}). Please try a different microphone.",
                                audio::sample_format_name(config.format)));
    }
  };
  // Only a supported format's build failure gets the "Failed to open mic stream" prefix; an I32
  // device returns the unsupported-format message unchanged.
  bool supported = config.format == audio::SampleFormat::F32 || config.format == audio::SampleFormat::I16 ||
                   config.format == audio::SampleFormat::U16;
  auto stream = built();
  if (!stream && supported) return fail(fmt::format("Failed to open mic stream: {}", stream.error()));
  return stream;
}

Result<void> AudioThread::start(AppHandle* app, const std::filesystem::path& dir, bool capture_system_audio) {
  // The questions below (built-in microphone, rate, devices, configuration)
  // share one connection to the sound server.
  platform::ServerSession server;
  // Forcing and pinning only shape the stream; their failure is logged and the start goes on.
  if (nemba_force_builtin_default_input() != 1)
    log_progress_line("[Recording] could not force built-in default input (no built-in mic?)");
  std::uint32_t pinned = nemba_set_builtin_input_sample_rate(kWantedRate);
  // 0 comes back when there is no built-in microphone, so only a different nonzero rate, such as
  // 44100, is logged.
  if (pinned != kWantedRate && pinned != 0)
    log_progress("[Recording] built-in mic rate pinned to {}Hz (wanted 48000)", pinned);

  auto device = choose_device();
  if (!device) return Error{device.error()};
  auto config_read = audio::default_input_config(device.value());
  if (!config_read) return fail(fmt::format("Microphone config error: {}", config_read.error()));
  const audio::InputConfig config = config_read.value();
  // The file's header uses the stream's rate, not the pinned one.
  const std::uint32_t rate = config.sample_rate;
  current_rate_ = rate;

  std::uint32_t live = nemba_builtin_input_sample_rate();
  if (live != 0 && live != rate)
    log_progress("[Recording] built-in mic runs at {}Hz, the stream at {}Hz; the WAV file uses {}Hz", live,
                 rate, rate);

  std::error_code dir_error;
  // An existing directory is not an error for create_directories.
  std::filesystem::create_directories(dir, dir_error);
  if (dir_error) return fail(fmt::format("Failed to create recordings dir: {}", os_error_text(dir_error)));

  // The file is named from the current Unix time and its header carries the stream's rate.
  auto file = create_recording_file(dir, unix_seconds_now(), rate);
  if (!file) return fail(fmt::format("Failed to create WAV file: {}", file.error()));
  current_path_ = file.value().path;
  // The file's name, and the folders' above it, reach the disk before its first samples are synced.
  sync_folder_chain(dir);
  // Without a sync handle the recording still runs, only without periodic syncing.
  if (auto handle = file.value().writer->sync_handle()) {
    sync_.emplace(std::move(handle).value(), kSyncInterval);
  } else {
    log_failure("[Recording] the recording will not be synced while it runs: {}", handle.error());
  }
  {
    // The writer enters the shared state under the lock the callback side uses.
    std::lock_guard lock(writer_state_->writer_mutex);
    writer_state_->writer = std::move(file.value().writer);
  }

  // Armed before the stream exists, so its first block finds the recording.
  writer_state_->stream_faulted.store(false);
  writer_state_->active.store(true);
  writer_state_->samples_written.store(0);
  // The new generation is the old value plus one, say 4 becomes 5; the callback state, the error
  // callback and the capture request all carry it.
  const std::uint64_t generation = writer_state_->generation.fetch_add(1) + 1;
  flags_->is_recording.store(true);
  flags_->is_paused.store(false);
  flags_->last_sound_ms.store(unix_millis_now());

  std::optional<SystemMixer> mixer;
  if (capture_system_audio) {
    auto slot = std::make_shared<CaptureSlot>();
    mixer.emplace(slot, rate);
    // A slot left from an earlier recording is torn down before being replaced.
    if (capture_slot_) teardown_capture();
    capture_slot_ = slot;
    // The aliasing constructors point at a single atomic field while sharing ownership of the
    // flags and writer state, so the capture start keeps both alive.
    SystemCaptureRequest request{
        std::shared_ptr<const std::atomic<bool>>(flags_, &flags_->is_recording),
        std::shared_ptr<const std::atomic<std::uint64_t>>(writer_state_, &writer_state_->generation), slot,
        generation};
    (void)capture_starts_.spawn(std::move(request));  // without it the recording keeps the microphone alone
  }

  auto state = std::make_shared<CaptureCallbackState>(PcmTap(app, flags_, rate), std::move(mixer),
                                                      writer_state_, flags_, generation, config.channels);
  auto stream = build_stream(device.value(), config, std::move(state));
  if (!stream) return undo_start(Error{stream.error()});
  if (auto played = stream.value().play(); !played) {
    // The stream goes into stream_ so undo_start closes it after disarming and before taking the
    // writer out; as a local it would close only after undo_start returned.
    stream_.emplace(std::move(stream).value());
    return undo_start(fail(fmt::format("Failed to start recording: {}", played.error())));
  }
  stream_.emplace(std::move(stream).value());
  log_progress("[Recording] started — {}Hz, {}ch ({}), {}", rate, config.channels,
               audio::sample_format_name(config.format), quoted_literal(current_path_->string()));
  // The follower learns the file, its rate and the header size once the stream plays.
  if (follower_) follower_->started(*current_path_, rate, kWavHeaderBytes);
  return {};
}

// Raises the generation and clears the recording flags; called before any teardown.
void AudioThread::disarm() {
  writer_state_->generation.fetch_add(1);
  writer_state_->active.store(false);
  flags_->is_recording.store(false);
  flags_->is_paused.store(false);
}

// Undoes a partial start in order: disarm, close the stream, drop the writer unfinalized, delete
// the file, tear down capture, then hand back the given error.
Result<void> AudioThread::undo_start(Error error) {
  disarm();
  stream_.reset();
  take_writer_out();
  if (current_path_) {
    std::error_code ignored;
    std::filesystem::remove(*current_path_, ignored);
    current_path_.reset();
  }
  teardown_capture();
  return error;
}

// A failed pause is ignored; resetting the optional closes the stream anyway.
void AudioThread::stop_input_stream() {
  if (!stream_) return;
  (void)stream_->pause();
  stream_.reset();
}

// The periodic sync goes first; the writer leaves the shared state under the lock and is
// destroyed, without finalize, only after the lock is released.
void AudioThread::take_writer_out() {
  sync_.reset();
  std::unique_ptr<WavWriter> writer;
  {
    std::lock_guard lock(writer_state_->writer_mutex);
    writer = std::move(writer_state_->writer);
  }
}

// The slot is moved out so the member is already empty when teardown_capture_slot runs.
void AudioThread::teardown_capture() {
  std::shared_ptr<CaptureSlot> slot = std::move(capture_slot_);
  capture_slot_.reset();
  if (slot) teardown_capture_slot(*slot);
}

// corrected_rate decides whether the header rate disagrees with samples over active time; without
// a correction, after stream errors, or when the rewrite fails, the header rate stays. The
// measured rate is computed only for the log.
std::uint32_t AudioThread::checked_rate(const std::filesystem::path& path, std::uint32_t rate,
                                        std::uint64_t samples, double active_secs) {
  auto corrected = corrected_rate(rate, samples, active_secs);
  if (!corrected) return rate;
  double measured = static_cast<double>(samples) / active_secs;
  if (writer_state_->stream_faulted.load()) {
    // Samples went missing, so their count says nothing about the device's rate.
    log_progress("[Recording] measured rate {:.0f}Hz after stream errors — keeping header {}Hz", measured,
                 rate);
    return rate;
  }
  log_progress(
      "[Recording] measured rate {:.0f}Hz (samples={}, active={:.1f}s) != header {}Hz — rewriting WAV header "
      "to {}Hz",
      measured, samples, active_secs, rate, *corrected);
  if (auto rewritten = rewrite_wav_sample_rate(path, *corrected); !rewritten) {
    log_failure("[Recording] WAV header rewrite failed: {}", rewritten.error());
    return rate;
  }
  return *corrected;
}

Result<RecordingResult> AudioThread::stop(double active_secs) {
  // The generation rises and the header rate is read before the flags clear and the stream closes.
  writer_state_->generation.fetch_add(1);
  const std::uint32_t header_rate = current_rate_;
  writer_state_->active.store(false);
  flags_->is_recording.store(false);
  flags_->is_paused.store(false);
  stop_input_stream();
  sync_.reset();  // finalize syncs last

  {
    // On a failed finalize the lock is released before the follower hears of it and the capture is
    // torn down; the file stays on disk.
    std::unique_lock lock(writer_state_->writer_mutex);
    std::unique_ptr<WavWriter> writer = std::move(writer_state_->writer);
    if (writer) {
      auto finalized = writer->finalize();
      writer.reset();
      if (!finalized) {
        lock.unlock();
        if (follower_ && current_path_) follower_->dropped(*current_path_);
        teardown_capture();
        return fail(fmt::format("Failed to save recording: {}", finalized.error()));
      }
    }
  }
  // No path means no recording was started, or it was already stopped, so a second stop lands
  // here.
  if (!current_path_) {
    teardown_capture();
    return fail("No recording file");
  }

  const std::uint64_t samples = writer_state_->samples_written.load();
  const std::uint32_t rate = checked_rate(*current_path_, header_rate, samples, active_secs);
  // Duration comes from samples over the final rate: 480000 samples at 48000 Hz give 10.0 s.
  const double duration = rate == 0 ? 0.0 : static_cast<double>(samples) / rate;
  std::error_code size_error;
  auto size = std::filesystem::file_size(*current_path_, size_error);
  // A file whose size cannot be read is reported as 0 bytes.
  const std::uint64_t file_size = size_error ? 0 : size;
  log_progress("[Recording] stopped — {:.1f}s, {} bytes (WAV), {}Hz", duration, file_size, rate);

  // The file is final now: the follower may finish with it before the answer leaves.
  if (follower_) follower_->stopped(*current_path_, writer_state_->stream_faulted.load());
  // Clearing the path makes a repeated stop answer "No recording file".
  RecordingResult result{current_path_->string(), duration, file_size, rate};
  current_path_.reset();
  teardown_capture();
  return result;
}

// Discard never finalizes; the follower hears the file dropped, the file is deleted, and success
// is returned even when nothing was recording.
Result<void> AudioThread::discard() {
  disarm();
  stop_input_stream();
  take_writer_out();
  if (current_path_) {
    if (follower_) follower_->dropped(*current_path_);
    std::error_code ignored;
    std::filesystem::remove(*current_path_, ignored);
    log_progress("[Recording] discarded — removed {}", quoted_literal(current_path_->string()));
    current_path_.reset();
  }
  teardown_capture();
  return {};
}

}  // namespace

void run_audio_thread(Receiver<AudioCommand> commands, std::shared_ptr<RecordingFlags> flags,
                      std::shared_ptr<WriterState> writer_state,
                      std::shared_ptr<RecordingFollower> follower) {
  // A command that fails unexpectedly ends the thread instead of the process:
  // its caller hears "Audio thread did not respond", later ones "Audio thread
  // not running".
  try {
    AudioThread thread(std::move(flags), std::move(writer_state), std::move(follower));
    // The loop ends when receive yields nothing, and each reply is sent only after its command's
    // method returns.
    while (auto command = commands.receive()) {
      std::visit(
          [&](auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, StartCommand>) {
              c.reply.send(thread.start(c.app, c.recordings_dir, c.capture_system_audio));
            } else if constexpr (std::is_same_v<T, StopCommand>) {
              c.reply.send(thread.stop(c.active_secs));
            } else {
              c.reply.send(thread.discard());
            }
          },
          *command);
    }
    log_progress_line("[Audio thread] exiting");
  } catch (...) {
    log_failure_line("[Audio thread] stopped by an unexpected failure");
  }
}

}  // namespace nemba
