/*
 * The fixed messages shown to the user when system-audio capture cannot start, has no capturer, or
 * delivers no frames.
 */
#pragma once
// Texts the user reads about system-audio capture.
namespace nemba {

// The self test's failed-start message is exactly this text, word for word.
inline constexpr const char* permission_text =
    "Could not start system-audio capture. Check that the sound server (PulseAudio or PipeWire) is running "
    "and that the default output has a monitor source, then try again.";
inline constexpr const char* no_capturer_text =
    "System-audio capture needs a PulseAudio or PipeWire sound server.";
// The self test answers this text when no frames arrived at all.
inline constexpr const char* no_frames_text =
    "No audio arrived from the sound server. Check in the sound settings that the default output has a "
    "monitor (listed as \"Monitor of …\"), then test again with something playing.";

}  // namespace nemba
