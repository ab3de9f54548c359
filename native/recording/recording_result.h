#pragma once
// What a finished recording file is: answered by "stop_recording" and by both
// compressors.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/path_text.h"

namespace nemba {

struct RecordingResult {
  std::string file_path;          // full path; shown as lossy UTF-8
  double duration_sec = 0.0;      // seconds of audio in the file
  std::uint64_t file_size = 0;    // bytes, as the file system reports it; 0 when unreadable
  std::uint32_t sample_rate = 0;  // Hz, as the file's header gives it
};

// {"filePath", "durationSec", "fileSize", "sampleRate"}, keys in this order.
inline nlohmann::ordered_json to_json(const RecordingResult& result) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["filePath"] = lossy_utf8(result.file_path);
  json["durationSec"] = result.duration_sec;
  json["fileSize"] = result.file_size;
  json["sampleRate"] = result.sample_rate;
  return json;
}

}  // namespace nemba
