#include "lib/reveal_in_file_manager.h"

#include <sys/stat.h>

#include <thread>
#include <vector>

#include <fmt/format.h>

#include "lib/child_process.h"

namespace nemba {
namespace {

std::vector<std::string> show_over_dbus(const std::filesystem::path& tool, const std::string& uri,
                                        bool folder) {
  // The URI is percent-encoded, so it cannot end the quoted string of the argument.
  return {tool.string(),
          "call",
          "--session",
          "--timeout",
          "10",
          "--dest",
          "org.freedesktop.FileManager1",
          "--object-path",
          "/org/freedesktop/FileManager1",
          "--method",
          folder ? "org.freedesktop.FileManager1.ShowFolders" : "org.freedesktop.FileManager1.ShowItems",
          fmt::format("['{}']", uri),
          ""};
}

}  // namespace

std::string file_uri(const std::filesystem::path& absolute_path) {
  std::string uri = "file://";
  for (char c : absolute_path.native()) {
    auto u = static_cast<unsigned char>(c);
    bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~' || c == '/';
    uri += plain ? std::string(1, c) : fmt::format("%{:02X}", u);
  }
  return uri;
}

Result<bool> reveal_in_file_manager(const std::filesystem::path& path, const RevealTools& tools) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  const bool folder = S_ISDIR(info.st_mode);
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  const std::filesystem::path to_open = folder ? absolute : absolute.parent_path();
  const std::vector<std::string> opener = {tools.folder_opener.string(), file_uri(to_open)};

  // The answer does not wait for the children. Each is reaped by a detached
  // thread that only waits for it (and, when the file manager did not answer,
  // starts and waits for the opener): it touches nothing of the program's, and
  // the program may end while it waits. The D-Bus call is bounded by its
  // time-out; the opener ends when the desktop has taken over.
  auto started = spawn_child(show_over_dbus(tools.dbus_call, file_uri(absolute), folder));
  if (!started) {
    auto opened = spawn_child(opener);
    if (!opened)
      return fail(fmt::format("Failed to invoke {}: {}", tools.folder_opener.string(), opened.error()));
    std::thread([pid = opened.value()] { wait_child_succeeded(pid); }).detach();
    return true;
  }
  // Without a file manager on the bus the folder opens instead.
  std::thread([pid = started.value(), opener] {
    if (wait_child_succeeded(pid)) return;
    if (auto opened = spawn_child(opener)) wait_child_succeeded(opened.value());
  }).detach();
  return true;
}

}  // namespace nemba
