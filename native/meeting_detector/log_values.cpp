#include "log_values.h"

#include <cstdint>

#include <fmt/format.h>

namespace nemba::meeting_detector {
namespace {

// The code point of the UTF-8 sequence at `i` and its length; an invalid byte
// stands for itself with length 1 and is shown escaped.
struct Decoded {
  std::uint32_t code;
  std::size_t length;
  bool valid;
};

Decoded decode(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  std::size_t length = lead < 0x80    ? 1
                       : lead >= 0xF8 ? 0
                       : lead >= 0xF0 ? 4
                       : lead >= 0xE0 ? 3
                       : lead >= 0xC0 ? 2
                                      : 0;
  if (length == 0 || i + length > s.size()) return {lead, 1, false};
  std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {lead, 1, false};
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  return {code, length, true};
}

bool is_control(std::uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

}  // namespace

std::string show(bool value) { return value ? "true" : "false"; }

std::string show(std::optional<bool> value) { return value ? "Some(" + show(*value) + ")" : "None"; }

std::string show(std::optional<std::string_view> text) {
  return text ? "Some(" + quote_text(*text) + ")" : "None";
}

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    if (!d.valid) {
      out += fmt::format("\\x{:02x}", d.code);
    } else if (d.code == '"' || d.code == '\\') {
      out += '\\';
      out += static_cast<char>(d.code);
    } else if (d.code == '\n') {
      out += "\\n";
    } else if (d.code == '\t') {
      out += "\\t";
    } else if (d.code == '\r') {
      out += "\\r";
    } else if (d.code == 0) {
      out += "\\0";
    } else if (is_control(d.code)) {
      out += fmt::format("\\u{{{:x}}}", d.code);
    } else {
      out.append(text.substr(i, d.length));
    }
    i += d.length;
  }
  out += '"';
  return out;
}

}  // namespace nemba::meeting_detector
