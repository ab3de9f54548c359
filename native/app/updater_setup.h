#pragma once
// The process's one updater, from the release's settings and the executable
// this process was started from.
#include <memory>

#include "config/app_context.h"
#include "updater/updater.h"

namespace nemba {

std::shared_ptr<updater::Updater> create_updater(const config::ReleaseSettings& release);

}  // namespace nemba
