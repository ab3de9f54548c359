/*
 * Checks the deep-link helpers against literal inputs: reading the scheme list from the plugin
 * settings, filtering command-line arguments down to addresses of a scheme, and rewriting a
 * desktop entry's Exec line so it points at the executable.
 */
#include <gtest/gtest.h>

#include "shell/deep_links.h"

namespace nemba::shell {
namespace {

TEST(DeepLinks, SchemesComeFromThePluginSettings) {
  auto plugins =
      nlohmann::json::parse(R"({"deep-link": {"desktop": {"schemes": ["nemba"]}}, "updater": {}})");
  EXPECT_EQ(deep_link_schemes(plugins), std::vector<std::string>{"nemba"});
  EXPECT_TRUE(deep_link_schemes(nlohmann::json::object()).empty());
  // A desktop section that is not an object gives no schemes rather than an error.
  EXPECT_TRUE(deep_link_schemes(nlohmann::json::parse(R"({"deep-link": {"desktop": 3}})")).empty());
}

TEST(DeepLinks, OnlyAddressesOfTheSchemeAreKept) {
  std::vector<std::string> args = {"--verbose",   "nemba://auth/callback?code=1", "NEMBA:open",
                                   "nembax://no", "https://nemba.example",        "nemba:"};
  EXPECT_EQ(deep_link_urls(args, {"nemba"}),
            (std::vector<std::string>{"nemba://auth/callback?code=1", "NEMBA:open"}));
  EXPECT_TRUE(deep_link_urls({}, {"nemba"}).empty());
}

TEST(DeepLinks, DesktopEntryPointsAtTheExecutable) {
  std::string entry = desktop_entry("[Desktop Entry]\nExec=nemba %u\nMimeType=x-scheme-handler/nemba;\n",
                                    "/opt/my \"apps\" 100%/nemba");
  // The path is wrapped in double quotes, its inner quotes are backslash-escaped and its percent
  // sign doubled, and the %u field code is kept.
  EXPECT_EQ(
      entry,
      "[Desktop Entry]\nExec=\"/opt/my \\\"apps\\\" 100%%/nemba\" %u\nMimeType=x-scheme-handler/nemba;\n");
}

}  // namespace
}  // namespace nemba::shell
