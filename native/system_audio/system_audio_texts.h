#pragma once
// Texts the user reads about system-audio capture.
namespace nemba {

inline constexpr const char* kPermissionText =
    "Could not start system-audio capture. Grant Nemba 'System Audio Recording' in System Settings → Privacy "
    "& "
    "Security when macOS prompts, then try again.";
inline constexpr const char* kNoCapturerText =
    "Core Audio process-tap system-audio capture requires macOS 14.2 or later.";
inline constexpr const char* kNoFramesText =
    "No system-audio frames arrived. Grant Nemba 'System Audio Recording' in System Settings → Privacy & "
    "Security, "
    "then try again with audio playing.";

}  // namespace nemba
