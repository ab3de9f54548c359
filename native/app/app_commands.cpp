// The program's named commands. A feature joins by adding its rows here.
#include "app/app_commands.h"

#include "recording/m4a/m4a_commands.h"
#include "recording/recording_commands.h"
#include "recording_opus/opus_commands.h"
#include "reminders/reminders_commands.h"
#include "system_audio/system_audio_commands.h"
#include "updater/updater_commands.h"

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
