/*
 * Replaces the program's executable on disk with new contents. The bytes are written to a
 * temporary file in the target's own folder, synced and given the permissions. It is then renamed
 * over the target, so the target name always points to either the old file or the complete new
 * one. Any failed step removes the temporary file and names that step in the error. The folder is
 * synced last so that the rename reaches the disk.
 */
#include "updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "lib/durable_folders.h"
#include "lib/os_error.h"
#include "lib/positioned_io.h"
#include "lib/unique_fd.h"

namespace nemba::updater {

Result<void> install_executable(std::span<const std::uint8_t> executable,
                                const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  // The new file keeps the old one's permissions, and is executable whatever they were.
  mode_t mode = 0755;
  struct stat existing {};
  // The old permission bits are kept with owner read and execute added; for example, 0644 becomes
  // 0744. With no existing target, the mode is 0755.
  if (::stat(target.c_str(), &existing) == 0) mode = (existing.st_mode & 07777) | S_IXUSR | S_IRUSR;

  std::string pattern = (folder / ".nemba-update-XXXXXX").string();
  // mkostemp replaces the XXXXXX with a unique name and creates the file. Being in the same folder
  // keeps the rename on one file system.
  UniqueFd file(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!file) {
    return fail(fmt::format("Cannot install the update: the folder {} is not writable ({})", folder.string(),
                            os_error_text(errno)));
  }
  const std::filesystem::path temporary(pattern);
  auto give_up = [&](std::string_view step, const std::string& reason) {
    ::unlink(temporary.c_str());
    return fail(fmt::format("Cannot install the update: {} failed ({})", step, reason));
  };
  if (auto written = write_all_at(file.get(), 0, executable.data(), executable.size()); !written)
    return give_up("writing", written.error());
  // The contents reach the disk before the rename makes the new name point at them.
  if (::fsync(file.get()) != 0) return give_up("syncing", os_error_text(errno));
  if (::fchmod(file.get(), mode) != 0) return give_up("making it executable", os_error_text(errno));
  // release() hands the descriptor to close, so it is closed once. A failed close is treated as a
  // failed write.
  if (::close(file.release()) != 0) return give_up("writing", os_error_text(errno));
  // rename replaces the target in one step; on failure the old executable is left untouched.
  if (::rename(temporary.c_str(), target.c_str()) != 0)
    return give_up("replacing the program", os_error_text(errno));

  // The rename itself reaches the disk with the folder.
  sync_folder(folder);
  return {};
}

}  // namespace nemba::updater
