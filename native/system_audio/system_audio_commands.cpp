/*
 * Wires the system-audio feature's three commands into the command router. Each handler ignores
 * its arguments and answers JSON. The permission status is a quick platform query. The permission
 * request and the self test start real captures, so they are placed on the blocking pool.
 */
#include "system_audio/system_audio_commands.h"

#include <exception>

#include "platform/nemba_capture.h"
#include "system_audio/self_test.h"
#include "system_audio/system_audio_capture.h"

namespace nemba {
namespace {

CommandAnswer permission_status(const CommandArgs&, CommandContext&) {
  // The platform answers an integer; only 1 counts as granted, so any other value reads as false.
  return json_answer(nemba_sysaudio_permission_status() == 1);
}

CommandAnswer request_permission(const CommandArgs&, CommandContext&) {
  // Any standard exception from starting the throw-away capture is turned into a plain "not
  // granted" answer rather than a failed command.
  try {
    return json_answer(request_system_audio_permission());
  } catch (const std::exception&) {
    return json_answer(false);
  }
}

CommandAnswer self_test(const CommandArgs&, CommandContext&) {
  return json_answer(Json(run_system_audio_self_test().to_json()));
}

}  // namespace

std::vector<CommandRow> system_audio_commands() {
  // The request and the self test start captures and wait for them: the blocking pool.
  return {
      {"system_audio_permission_status", Placement::main, permission_status},
      {"request_system_audio_permission", Placement::async_pool, request_permission},
      {"system_audio_self_test", Placement::async_pool, self_test},
  };
}

}  // namespace nemba
