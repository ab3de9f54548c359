#include "app/updater_setup.h"

#include <filesystem>
#include <system_error>

#include "config/app_context.h"

namespace nemba {

std::shared_ptr<updater::Updater> create_updater(const config::ReleaseSettings& release) {
  updater::UpdaterSettings settings;
  settings.endpoint = release.update_endpoint;
  settings.public_key = release.updater_public_key;
  settings.current_version = release.version;
  // Read now: once an update has replaced the file, the link names a deleted one.
  std::error_code ignored;
  settings.executable = std::filesystem::read_symlink("/proc/self/exe", ignored);
  return std::make_shared<updater::Updater>(std::move(settings));
}

}  // namespace nemba
