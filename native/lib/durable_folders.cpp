/*
 * Syncs folders so that the entries made in them reach the disk: either one folder, or a folder
 * and each folder above it up to the root. A folder that cannot be opened is skipped, and fsync's
 * result is ignored.
 */
#include "lib/durable_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include "lib/unique_fd.h"

namespace nemba {

void sync_folder(const std::filesystem::path& folder) {
  // An empty path stands for the current folder.
  UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

void sync_folder_chain(const std::filesystem::path& folder) {
  std::error_code error;
  // The path is made absolute and normalised so the walk climbs real ancestors. If absolute fails,
  // the path is walked as given.
  std::filesystem::path at = std::filesystem::absolute(folder, error).lexically_normal();
  if (error) at = folder;
  for (;;) {
    sync_folder(at);
    // Stops at the root, whose parent is itself. For example, /a/b syncs /a/b, then /a, then /.
    if (at.empty() || at == at.parent_path()) return;
    at = at.parent_path();
  }
}

}  // namespace nemba
