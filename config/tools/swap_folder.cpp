// Build-time helper: puts a finished folder in place of another in one step.
//   swap_folder <new> <place>
// <place> is exchanged with <new> atomically, so that whoever reads <place>
// meanwhile sees all of the old folder or all of the new one, never a folder
// half emptied or half written. The old folder is left at <new> (the next
// build clears it first), so that a reader still walking it is not cut short.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: swap_folder <new> <place>\n";
    return 2;
  }
  const char* fresh = argv[1];
  const char* place = argv[2];
  std::error_code missing;
  if (!std::filesystem::exists(place, missing)) {
    if (std::rename(fresh, place) == 0) return 0;
  } else if (renameat2(AT_FDCWD, fresh, AT_FDCWD, place, RENAME_EXCHANGE) == 0) {
    return 0;
  }
  std::cerr << "swap_folder: " << fresh << " -> " << place << ": " << std::strerror(errno) << "\n";
  return 1;
}
