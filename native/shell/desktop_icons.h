#pragma once
// The application icon in the user's icon theme, where the desktop entry's
// Icon= line (the identifier) is looked up.
#include <filesystem>
#include <string_view>
#include <vector>

#include "app_context.h"
#include "result.h"

namespace nemba::shell {

// Writes every icon to <data home>/icons/hicolor/<size>/apps/<identifier>.<extension>;
// a file that already holds the same bytes is left alone.
Result<void> install_app_icons(const std::filesystem::path& data_home, std::string_view identifier,
                               const std::vector<config::ThemeIcon>& icons);

}  // namespace nemba::shell
