#pragma once
// Paths as text: for JSON answers (lossy UTF-8) and for log lines and error
// texts that show a path as a quoted literal.
#include <filesystem>
#include <string>
#include <string_view>

namespace nemba {

bool is_valid_utf8(std::string_view bytes);

// Bytes that are not valid UTF-8 become U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The path as text, lossy UTF-8.
std::string path_text(const std::filesystem::path& path);

// "\"/tmp/a \\\"b\\\".wav\"": double quotes around, backslash escapes for
// quotes, backslashes and control characters.
std::string quoted_literal(std::string_view text);
std::string quoted_path(const std::filesystem::path& path);

}  // namespace nemba
