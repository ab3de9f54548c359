#pragma once
// The updater's commands ("plugin:updater|…"): configured, check, download,
// install, download_and_install. Download progress reaches the pages as the event
// "nemba:updater:download-progress".
#include <memory>
#include <vector>

#include "lib/command_router.h"

namespace nemba {

namespace updater {
class Updater;
}

std::vector<CommandRow> updater_commands(const std::shared_ptr<updater::Updater>& updater);

}  // namespace nemba
