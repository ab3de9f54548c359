#pragma once
#include <filesystem>

#include "lib/app_handle.h"

namespace nemba {

// The recordings folder (the application data folder joined with
// "recordings"), created with every missing parent each time it is resolved.
// Errors: "app_data_dir: {}", "create recordings dir: {}".
Result<std::filesystem::path> recordings_dir(AppHandle& app);

}  // namespace nemba
