#include "lib/path_text.h"

#include <fmt/format.h>

namespace nemba {
namespace {
struct Utf8Prefix {
  std::size_t valid = 0;    // length of the valid sequence at the start, or 0
  std::size_t invalid = 0;  // otherwise: bytes of the ill-formed start that one U+FFFD replaces
};

// The sequence at the start of bytes. An ill-formed one is replaced as a
// whole up to the first byte that cannot continue it (its maximal subpart),
// so a truncated character is one U+FFFD, not one per byte.
Utf8Prefix utf8_prefix(std::string_view bytes) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {1, 0};
  std::size_t length = 0;
  unsigned char min_second = 0x80, max_second = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) min_second = 0xA0;
    if (lead == 0xED) max_second = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) min_second = 0x90;
    if (lead == 0xF4) max_second = 0x8F;
  } else {
    return {0, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char low = i == 1 ? min_second : 0x80, high = i == 1 ? max_second : 0xBF;
    if (i >= bytes.size() || byte(i) < low || byte(i) > high) return {0, i};
  }
  return {length, 0};
}
}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    Utf8Prefix prefix = utf8_prefix(bytes);
    if (prefix.valid == 0) return false;
    bytes.remove_prefix(prefix.valid);
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    Utf8Prefix prefix = utf8_prefix(bytes);
    if (prefix.valid == 0) {
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(prefix.invalid);
    } else {
      out.append(bytes.substr(0, prefix.valid));
      bytes.remove_prefix(prefix.valid);
    }
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

std::string quoted_literal(std::string_view text) {
  std::string out = "\"";
  for (char c : lossy_utf8(text)) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", u);
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string quoted_path(const std::filesystem::path& path) { return quoted_literal(path.native()); }

}  // namespace nemba
