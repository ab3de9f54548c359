#pragma once
// Shows a file or folder in the desktop's file manager: the file manager's
// D-Bus ShowItems (or ShowFolders for a folder), else the folder opened with
// the desktop's opener. Both are child processes with argument vectors. The
// one way the program reveals anything: the recording files' command and the
// shell's opener both come here.
#include <filesystem>
#include <string>

#include "lib/result.h"

namespace nemba {

struct RevealTools {
  std::filesystem::path dbus_call = "/usr/bin/gdbus";
  std::filesystem::path folder_opener = "xdg-open";  // found in PATH, as for opening addresses
};

// "file:///a%20b/c.ogg": every byte but unreserved ones and "/" percent-encoded.
std::string file_uri(const std::filesystem::path& absolute_path);

// False when the path does not exist (nothing is started); true once a child
// was started. Error: "Failed to invoke {program}: {}" when none could be started.
Result<bool> reveal_in_file_manager(const std::filesystem::path& path, const RevealTools& tools = {});

}  // namespace nemba
