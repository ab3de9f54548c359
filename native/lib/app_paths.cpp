/*
 * Finds the XDG data home from the environment, and the application's folder under it.
 */
#include "lib/app_paths.h"

#include <cstdlib>

namespace nemba {

Result<std::filesystem::path> resolve_data_home() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // An empty or relative value such as "data" is ignored, falling back to $HOME/.local/share.
  if (data_home != nullptr && *data_home != '\0' && std::filesystem::path(data_home).is_absolute()) {
    return std::filesystem::path(data_home);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return fail("unknown path: no home directory");
  return std::filesystem::path(home) / ".local" / "share";
}

Result<std::filesystem::path> resolve_app_data_dir(std::string_view identifier) {
  auto data_home = resolve_data_home();
  // The error is passed on as is.
  if (!data_home) return data_home;
  return data_home.value() / identifier;
}

}  // namespace nemba
