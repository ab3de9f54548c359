#pragma once
// A file's name survives a power cut only once its folder has been synced;
// a new folder's name only once its parent has.
#include <filesystem>
#include <system_error>

namespace nemba {

// Syncs the folder itself (its entries: names made, renamed or removed in it).
// A folder that cannot be opened is left as it is.
void sync_folder(const std::filesystem::path& folder);

// std::filesystem::create_directories, then syncs the parent of every folder
// it made, so that the whole chain is on disk.
void create_folders_durably(const std::filesystem::path& dir, std::error_code& error);

}  // namespace nemba
