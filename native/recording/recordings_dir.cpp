/*
 * Derives the recordings folder from the application data folder and makes sure it exists, passing
 * the failure of either step up as text.
 */
#include "recording/recordings_dir.h"

#include <fmt/format.h>

#include "lib/os_error.h"

namespace nemba {

Result<std::filesystem::path> recordings_dir(AppHandle& app) {
  auto data_dir = app.app_data_dir();
  if (!data_dir) return fail(fmt::format("app_data_dir: {}", data_dir.error()));
  std::filesystem::path dir = data_dir.value() / "recordings";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return fail(fmt::format("create recordings dir: {}", os_error_text(error)));
  return dir;
}

}  // namespace nemba
