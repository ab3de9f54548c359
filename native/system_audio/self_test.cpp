/*
 * Runs the system-audio self test. It reads the permission status, creates and starts a capturer,
 * sleeps for the listening time, then drains what arrived and measures its peak. Frames, rate and
 * peak become a message for the user. Each early return leaves the later fields at their defaults,
 * and to_json hands the result to the page with camel-case keys in a fixed order.
 */
#include "system_audio/self_test.h"

#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/nemba_capture.h"
#include "system_audio/system_audio_capture.h"
#include "system_audio/system_audio_texts.h"

namespace nemba {

nlohmann::ordered_json SystemAudioSelfTest::to_json() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["available"] = available;
  out["started"] = started;
  out["permissionGranted"] = permission_granted;
  out["frames"] = frames;
  // The peak's shortest decimal form as a float, not the widened double
  // (0.1, not 0.10000000149011612).
  out["peak"] = std::strtod(fmt::format("{}", peak).c_str(), nullptr);
  out["sampleRate"] = sample_rate;
  out["message"] = message;
  out["diagnostics"] = diagnostics;
  return out;
}

std::string self_test_message(std::uint64_t frames, std::uint32_t sample_rate, float peak) {
  // No frames at all is checked before silence.
  if (frames == 0) return kNoFramesText;
  // A zero rate gives 0.0 seconds instead of dividing by zero. For example, 86400 frames at 48000
  // Hz gives 1.8 seconds.
  double seconds = sample_rate == 0 ? 0.0 : static_cast<double>(frames) / sample_rate;
  // A peak below 0.0005 in absolute amplitude counts as silence.
  if (peak < 0.0005f) {
    return fmt::format(
        "Nemba listened for {:.1f} seconds but heard only silence. Play something through the default output "
        "(and check in the sound settings that its monitor is not muted), then test again.",
        seconds);
  }
  return fmt::format(
      "Working — Nemba heard this computer's audio for {:.1f} seconds. System audio will be recorded.",
      seconds);
}

SystemAudioSelfTest run_system_audio_self_test(std::chrono::milliseconds listen) {
  SystemAudioSelfTest result;
  // Only a status of 1 counts as granted, and the test goes on either way.
  result.permission_granted = nemba_sysaudio_permission_status() == 1;
  auto capture = SystemAudioCapture::create();
  if (!capture) {
    result.message = kNoCapturerText;
    return result;
  }
  result.available = true;
  // A capturer that will not start is reported with the permission text, along with the native
  // diagnostics.
  if (!capture->start()) {
    result.message = kPermissionText;
    result.diagnostics = capture->diagnostics();
    return result;
  }
  result.started = true;
  std::this_thread::sleep_for(listen);
  std::vector<float> samples;
  // This takes everything the sink kept, up to its capacity, along with the last rate reported.
  std::uint32_t rate = capture->drain_into(samples);
  result.diagnostics = capture->diagnostics();
  result.frames = samples.size();
  result.sample_rate = rate;
  for (float s : samples) result.peak = std::max(result.peak, std::abs(s));
  result.message = self_test_message(result.frames, rate, result.peak);
  return result;
}

}  // namespace nemba
