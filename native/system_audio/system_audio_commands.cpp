#include <exception>

#include "recording_commands.h"
#include "self_test.h"
#include "system_audio_capture.h"

namespace nemba {

// Both run on the blocking-work pool (the router puts them there).
CommandAnswer request_system_audio_permission_command(const CommandArgs&, CommandContext&) {
  try {
    return json_answer(request_system_audio_permission());
  } catch (const std::exception&) {
    return json_answer(false);
  }
}

CommandAnswer system_audio_self_test_command(const CommandArgs&, CommandContext&) {
  return json_answer(Json(run_system_audio_self_test().to_json()));
}

}  // namespace nemba
