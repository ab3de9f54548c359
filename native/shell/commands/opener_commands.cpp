// plugin:opener|…: addresses open in the system's handler, within the
// opener's scope; a path shows in the file manager only where the program's
// reveal guard allows it.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include <fmt/format.h>

#include "config/acl.h"
#include "lib/gobject_ref.h"
#include "lib/os_error.h"
#include "lib/reveal_in_file_manager.h"
#include "shell/commands/shell_command.h"

namespace nemba::shell {
namespace {

CommandAnswer open_url(ShellCall& c) {
  auto url = c.args.text("url");
  if (!url) return fail(url.error());
  if (!config::opener_url_allowed(*c.shell.context().access, url.value())) {
    return fail(fmt::format("Not allowed to open url {}", url.value()));
  }
  return answer_of(open_with_system(url.value()));
}

// The file manager shows the item selected; without one the folder opens.
CommandAnswer reveal_item_in_dir(ShellCall& c) {
  auto path = c.args.text("path");
  if (!path) return fail(path.error());
  std::filesystem::path item(path.value());
  if (!item.is_absolute()) return fail(fmt::format("not an absolute path: {}", path.value()));
  const auto& guard = c.shell.hooks().reveal_guard;
  if (!guard) return fail(fmt::format("Not allowed to reveal {}", path.value()));
  if (auto allowed = guard(c.shell, item); !allowed) return fail(allowed.error());
  struct stat info {};
  if (stat(item.c_str(), &info) != 0) return fail(os_error_text(errno));
  auto revealed = reveal_in_file_manager(item);
  if (!revealed) return fail(revealed.error());
  if (!revealed.value()) return fail(os_error_text(ENOENT));  // gone in the meantime
  return json_answer(nullptr);
}

constexpr ShellCommand rows[] = {
    {"open_url", open_url},
    {"reveal_item_in_dir", reveal_item_in_dir},
};

}  // namespace

const ShellTable opener_table{"opener", rows};

Result<void> open_with_system(const std::string& url) {
  const gchar* argv[] = {"xdg-open", url.c_str(), nullptr};
  GError* raw_error = nullptr;
  bool started = g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                               nullptr, nullptr, &raw_error);
  GErrorOwner error(raw_error);
  if (!started)
    return fail(fmt::format("Failed to open {}: {}", url, error ? error->message : "unknown error"));
  return {};
}

}  // namespace nemba::shell
