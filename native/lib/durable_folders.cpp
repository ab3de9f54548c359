#include "durable_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "unique_fd.h"

namespace nemba {

void sync_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

void create_folders_durably(const std::filesystem::path& dir, std::error_code& error) {
  std::vector<std::filesystem::path> missing;
  std::error_code ignored;
  for (std::filesystem::path at = dir; !at.empty() && !std::filesystem::exists(at, ignored);
       at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  std::filesystem::create_directories(dir, error);
  if (error) return;
  // From the outermost new folder inwards: each name goes to disk before what it holds.
  std::reverse(missing.begin(), missing.end());
  for (const auto& made : missing) sync_folder(made.parent_path());
}

}  // namespace nemba
