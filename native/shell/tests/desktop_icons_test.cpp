#include "shell/desktop_icons.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace nemba::shell {
namespace {

std::string read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DesktopIcons, InstalledInTheThemeLayoutAndRewrittenOnlyWhenChanged) {
  auto home = std::filesystem::temp_directory_path() / ("nemba-icons-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  const std::uint8_t svg[] = {'<', 's', 'v', 'g', '/', '>'};
  const std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
  std::vector<config::ThemeIcon> icons = {{"scalable", "svg", svg}, {"48x48", "png", png}};
  ASSERT_TRUE(install_theme_icons(home, "com.example.app", icons).ok());
  auto apps = home / "hicolor";
  EXPECT_EQ(read(apps / "scalable" / "apps" / "com.example.app.svg"), "<svg/>");
  EXPECT_EQ(read(apps / "48x48" / "apps" / "com.example.app.png"), "\x89PNG");

  // The same icons again: the files stay as they are (the desktop sees no change).
  auto svg_file = apps / "scalable" / "apps" / "com.example.app.svg";
  auto stamp = std::filesystem::last_write_time(svg_file) - std::chrono::hours(1);
  std::filesystem::last_write_time(svg_file, stamp);
  ASSERT_TRUE(install_theme_icons(home, "com.example.app", icons).ok());
  EXPECT_EQ(std::filesystem::last_write_time(svg_file), stamp);

  // A changed icon replaces the old one, and nothing half-written is left beside it.
  const std::uint8_t newer[] = {'<', 's', 'v', 'g', ' ', '/', '>'};
  icons[0].bytes = newer;
  ASSERT_TRUE(install_theme_icons(home, "com.example.app", icons).ok());
  EXPECT_EQ(read(svg_file), "<svg />");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(svg_file.parent_path()), {}), 1);

  // A folder that cannot hold the theme's folders answers the error.
  std::ofstream(home / "file") << "x";
  EXPECT_FALSE(install_theme_icons(home / "file", "com.example.app", icons).ok());
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace nemba::shell
