#pragma once
// A file's name survives a power cut only once its folder has been synced;
// a new folder's name only once its parent has.
#include <filesystem>

namespace nemba {

// Syncs the folder itself (its entries: names made, renamed or removed in it).
// A folder that cannot be opened is left as it is.
void sync_folder(const std::filesystem::path& folder);

// Syncs the folder and every folder above it, so that its whole path is on
// disk, whoever made the folders along it.
void sync_folder_chain(const std::filesystem::path& folder);

}  // namespace nemba
