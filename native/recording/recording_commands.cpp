/*
 * Builds the recording command table. Each row binds a command name and a placement to a handler
 * that calls the shared RecordingManager, or gives a fixed answer when there is none. The file
 * commands are appended after these rows. The handlers hold copies of the shared pointer, so the
 * manager lives at least as long as the rows.
 */
#include "recording/recording_commands.h"

#include "platform/nemba_capture.h"
#include "recording/recording_file_commands.h"
#include "recording/recording_manager.h"
#include "recording/recordings_dir.h"
#include "recording/wall_clock.h"

namespace nemba {
namespace {

using Recorder = std::shared_ptr<RecordingManager>;

CommandAnswer start(const Recorder& recorder, const CommandArgs& args, CommandContext& context) {
  // Argument and folder errors are answered before the recorder is checked; an absent
  // captureSystemAudio means true.
  auto capture = args.optional_boolean("captureSystemAudio");
  if (!capture) return fail(capture.error());
  auto dir = recordings_dir(context.app);
  if (!dir) return fail(dir.error());
  if (!recorder) return fail("Audio thread not running");
  return answer_of(recorder->start(dir.value(), context.app, capture.value().value_or(true)));
}

CommandAnswer stop(const Recorder& recorder) {
  if (!recorder) return fail("Audio thread not running");
  return answer_of(recorder->stop(), to_json);
}

CommandAnswer pause(const Recorder& recorder) {
  if (!recorder) return fail("Not recording");
  return answer_of(recorder->pause());
}

CommandAnswer resume(const Recorder& recorder) {
  if (!recorder) return fail("Not recording");
  return answer_of(recorder->resume());
}

CommandAnswer discard(const Recorder& recorder) {
  // With no recorder there is nothing to discard, so the answer is null instead of an error.
  if (!recorder) return json_answer(nullptr);
  return answer_of(recorder->discard());
}

CommandAnswer status(const Recorder& recorder) {
  // Without a recorder the default RecordingStatus is answered.
  RecordingStatus now = recorder ? recorder->status() : RecordingStatus{};
  return json_answer(
      Json{{"recording", now.recording}, {"paused", now.paused}, {"elapsedSec", now.elapsed_sec}});
}

CommandAnswer silence_seconds_now(const Recorder& recorder) {
  if (!recorder) return json_answer(0.0);
  const RecordingFlags& flags = recorder->flags();
  // Each flag is loaded separately, then the silence is computed against the current Unix
  // milliseconds.
  bool recording = flags.is_recording.load();
  bool paused = flags.is_paused.load();
  std::uint64_t last = flags.last_sound_ms.load();
  return json_answer(silence_seconds(recording, paused, last, unix_millis_now()));
}

CommandAnswer microphone_permission_status(const CommandArgs&, CommandContext&) {
  int status = nemba_mic_permission_status();
  // Any platform status outside 1 to 3 is answered as 0.
  return json_answer(status >= 1 && status <= 3 ? status : 0);
}

CommandAnswer request_microphone_permission(const CommandArgs&, CommandContext&) {
  nemba_mic_request_permission();
  return json_answer(nullptr);
}

}  // namespace

std::vector<CommandRow> recording_commands(const std::shared_ptr<RecordingManager>& recorder) {
  // Adapts a body that needs only the recorder to the command signature, ignoring the arguments
  // and context.
  auto on = [recorder](CommandAnswer (*body)(const Recorder&)) {
    return [recorder, body](const CommandArgs&, CommandContext&) { return body(recorder); };
  };
  // Recorder actions run async; status, silence and permission rows run on main. start_recording
  // needs the arguments and the app, so it has its own lambda.
  std::vector<CommandRow> rows = {
      {"start_recording", Placement::async,
       [recorder](const CommandArgs& args, CommandContext& context) {
         return start(recorder, args, context);
       }},
      {"stop_recording", Placement::async, on(stop)},
      {"pause_recording", Placement::async, on(pause)},
      {"resume_recording", Placement::async, on(resume)},
      {"discard_recording", Placement::async, on(discard)},
      {"recording_status", Placement::main, on(status)},
      {"recording_silence_seconds", Placement::main, on(silence_seconds_now)},
      {"microphone_permission_status", Placement::main, microphone_permission_status},
      {"request_microphone_permission", Placement::main, request_microphone_permission},
  };
  // Moved in after the recorder rows, so the file commands come last in the table.
  for (CommandRow& row : recording_file_commands()) rows.push_back(std::move(row));
  return rows;
}

}  // namespace nemba
