#include "recording_commands.h"

#include "nemba_capture.h"
#include "recording_manager.h"
#include "recordings_dir.h"
#include "wall_clock.h"

namespace nemba {
namespace {

Result<RecordingManager*> manager(CommandContext& context) {
  if (!context.state.recorder) return fail("Audio thread not running");
  return context.state.recorder.get();
}

CommandAnswer null_or_error(const Result<void>& result) {
  if (!result) return fail(result.error());
  return json_answer(nullptr);
}

}  // namespace

CommandAnswer start_recording_command(const CommandArgs& args, CommandContext& context) {
  auto capture = args.optional_boolean("captureSystemAudio");
  if (!capture) return fail(capture.error());
  auto dir = recordings_dir(context.app);
  if (!dir) return fail(dir.error());
  auto recorder = manager(context);
  if (!recorder) return fail(recorder.error());
  return null_or_error(recorder.value()->start(dir.value(), context.app, capture.value().value_or(true)));
}

CommandAnswer stop_recording_command(const CommandArgs&, CommandContext& context) {
  auto recorder = manager(context);
  if (!recorder) return fail(recorder.error());
  auto result = recorder.value()->stop();
  if (!result) return fail(result.error());
  return json_answer(Json(to_json(result.value())));
}

CommandAnswer pause_recording_command(const CommandArgs&, CommandContext& context) {
  auto recorder = manager(context);
  if (!recorder) return fail("Not recording");
  return null_or_error(recorder.value()->pause());
}

CommandAnswer resume_recording_command(const CommandArgs&, CommandContext& context) {
  auto recorder = manager(context);
  if (!recorder) return fail("Not recording");
  return null_or_error(recorder.value()->resume());
}

CommandAnswer discard_recording_command(const CommandArgs&, CommandContext& context) {
  auto recorder = manager(context);
  if (!recorder) return json_answer(nullptr);
  return null_or_error(recorder.value()->discard());
}

CommandAnswer recording_silence_seconds_command(const CommandArgs&, CommandContext& context) {
  if (!context.state.recorder) return json_answer(0.0);
  const RecordingFlags& flags = context.state.recorder->flags();
  bool recording = flags.is_recording.load();
  bool paused = flags.is_paused.load();
  std::uint64_t last = flags.last_sound_ms.load();
  return json_answer(silence_seconds(recording, paused, last, unix_millis_now()));
}

CommandAnswer microphone_permission_status_command(const CommandArgs&, CommandContext&) {
  int status = nemba_mic_permission_status();
  return json_answer(status >= 1 && status <= 3 ? status : 0);
}

CommandAnswer request_microphone_permission_command(const CommandArgs&, CommandContext&) {
  nemba_mic_request_permission();
  return json_answer(nullptr);
}

CommandAnswer system_audio_permission_status_command(const CommandArgs&, CommandContext&) {
  return json_answer(nemba_sysaudio_permission_status() == 1);
}

}  // namespace nemba
