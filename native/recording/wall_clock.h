#pragma once
// Wall-clock readings as the recorder stores them: Unix time, 0 before 1970.
#include <chrono>
#include <cstdint>

namespace nemba {

inline std::uint64_t unix_millis(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

inline std::uint64_t unix_millis_now() { return unix_millis(std::chrono::system_clock::now()); }

inline std::uint64_t unix_seconds_now() {
  auto s =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// Seconds since the last loud block of a running, unpaused recording; 0 in
// every doubtful case (idle, paused, no loud block yet, clock behind).
inline double silence_seconds(bool is_recording, bool is_paused, std::uint64_t last_sound_ms,
                              std::uint64_t now_ms) {
  if (!is_recording || is_paused || last_sound_ms == 0 || now_ms == 0) return 0.0;
  if (now_ms <= last_sound_ms) return 0.0;
  return static_cast<double>(now_ms - last_sound_ms) / 1000.0;
}

}  // namespace nemba
