#pragma once
// What a finished recording file is: answered by "stop_recording" for the WAV
// file and by the two compression commands for theirs.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nemba {

// Text with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
inline std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    std::size_t len = 0;
    std::uint32_t min = 0;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000;
    }
    bool valid = len != 0 && i + len <= n;
    std::uint32_t code = len == 0 ? 0 : (c & (0x7F >> len));
    for (std::size_t k = 1; valid && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (s[i + k] & 0x3F);
    }
    if (valid && (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
    if (valid) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // Skip the lead byte and any continuation bytes that belonged to it.
      ++i;
      while (i < n && (s[i] & 0xC0) == 0x80 && len > 1) {
        ++i;
        --len;
      }
    }
  }
  return out;
}

struct RecordingResult {
  std::string file_path;
  double duration_sec = 0.0;
  std::uint64_t file_size = 0;
  std::uint32_t sample_rate = 0;

  // {"filePath", "durationSec", "fileSize", "sampleRate"}, in this order.
  nlohmann::ordered_json to_json() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["filePath"] = lossy_utf8(file_path);
    out["durationSec"] = duration_sec;
    out["fileSize"] = file_size;
    out["sampleRate"] = sample_rate;
    return out;
  }
};

}  // namespace nemba
