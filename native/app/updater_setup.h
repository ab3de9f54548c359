#pragma once
// The process's one updater, from the build's settings and the executable
// this process was started from.
#include <memory>

#include <string>

#include "updater.h"

namespace nemba {

std::shared_ptr<updater::Updater> create_updater(std::string running_version);

}  // namespace nemba
