#pragma once
#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace nemba {

// The user's XDG data home ($XDG_DATA_HOME when absolute, else ~/.local/share).
Result<std::filesystem::path> resolve_data_home();

// The per-application data folder: the XDG data home joined with the identifier.
Result<std::filesystem::path> resolve_app_data_dir(std::string_view identifier);

}  // namespace nemba
