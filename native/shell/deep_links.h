#pragma once
// Incoming "nemba:" addresses and the user-level registration of the scheme.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.h"

namespace nemba::shell {

// The configured schemes: plugins["deep-link"]["desktop"]["schemes"].
std::vector<std::string> deep_link_schemes(const nlohmann::json& plugins);

// The arguments (after the program name) that are addresses of one of the schemes.
std::vector<std::string> deep_link_urls(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& schemes);

// The desktop entry with its Exec line pointing at the executable.
std::string desktop_entry(std::string_view template_text, const std::filesystem::path& executable);

// Writes the desktop entry into the user's applications folder and makes it
// the handler of every scheme (xdg-mime).
Result<void> register_schemes(const std::vector<std::string>& schemes, std::string_view identifier,
                              const std::filesystem::path& executable);

}  // namespace nemba::shell
