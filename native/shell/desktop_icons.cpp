/*
 * Installs the application's icons into the hicolor layout of an icon folder, skipping any file
 * whose bytes already match. Other files are written to a pid-suffixed temporary beside the target
 * and renamed over it. The first failure stops the loop, and icons already written remain.
 */
#include "shell/desktop_icons.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "lib/os_error.h"

namespace nemba::shell {

namespace {
// A missing or unreadable file counts as different, so it gets written. The four-iterator equal
// also compares lengths, so a shorter old file never matches.
bool holds(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::vector<char> old{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return std::equal(old.begin(), old.end(), bytes.begin(), bytes.end(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Written beside and renamed into place, so the desktop never reads half an icon.
Result<void> write_icon(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return fail(fmt::format("create {}: {}", file.parent_path().string(), os_error_text(ec)));
  std::filesystem::path part = file;
  // The pid suffix keeps two processes writing the same icon from sharing one temporary file.
  part += fmt::format(".{}.part", getpid());
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::filesystem::remove(part, ec);
      return fail(fmt::format("write {}: failed", part.string()));
    }
  }
  // On the same filesystem, rename replaces the target in one step.
  std::filesystem::rename(part, file, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    return fail(fmt::format("rename {}: {}", file.string(), os_error_text(ec)));
  }
  return {};
}
}  // namespace

Result<void> install_theme_icons(const std::filesystem::path& icon_folder, std::string_view name,
                                 const std::vector<config::ThemeIcon>& icons) {
  for (const auto& icon : icons) {
    std::filesystem::path file = icon_folder / "hicolor" / std::string(icon.size) / "apps" /
                                 fmt::format("{}.{}", name, icon.extension);
    if (holds(file, icon.bytes)) continue;
    if (auto written = write_icon(file, icon.bytes); !written) return written;
  }
  return {};
}

}  // namespace nemba::shell
