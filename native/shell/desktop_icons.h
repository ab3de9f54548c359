#pragma once
// Icons written in an icon theme's layout: the application icon in the user's
// theme, where the desktop entry's Icon= line (the identifier) is looked up,
// and the tray's in the folder the panel is told to search.
#include <filesystem>
#include <string_view>
#include <vector>

#include "config/app_context.h"
#include "lib/result.h"

namespace nemba::shell {

// Writes every icon to <icon folder>/hicolor/<size>/apps/<name>.<extension>;
// a file that already holds the same bytes is left alone.
Result<void> install_theme_icons(const std::filesystem::path& icon_folder, std::string_view name,
                                 const std::vector<config::ThemeIcon>& icons);

}  // namespace nemba::shell
