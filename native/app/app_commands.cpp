// The program's named commands. A feature joins by adding its rows here.
#include "app_commands.h"

#include "m4a_commands.h"
#include "opus_commands.h"
#include "recording_commands.h"
#include "reminders_commands.h"
#include "system_audio_commands.h"
#include "updater_commands.h"

namespace nemba {

CommandTable app_command_table(const AppState& state) {
  CommandTable table;
  table.add(recording_commands(state.recorder));
  table.add(system_audio_commands());
  table.add(opus_commands(state.prepared_opus));
  table.add(m4a_commands());
  table.add(reminders_commands());
  table.add(updater_commands(state.updater));
  return table;
}

}  // namespace nemba
