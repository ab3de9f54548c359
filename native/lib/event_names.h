#pragma once
// Every event the native side emits to the pages, in one place: the emitters
// use these constants and the command driver lists them (--catalogue), so the
// web side's catalogue is checked against the same names.
#include <array>
#include <string_view>

namespace nemba::events {

// The live tap: {"b64": 100 ms of 16 kHz mono 16-bit PCM}.
inline constexpr std::string_view pcm_frame = "nemba:recording:pcm-frame";
// The tray's "Start Quick Note" and "Settings…"; no payload.
inline constexpr std::string_view tray_quick_note = "nemba:tray:quick-note";
inline constexpr std::string_view tray_settings = "nemba:tray:settings";
// Addresses handed over by a later launch: an array of URL strings.
inline constexpr std::string_view deep_link_new_url = "deep-link://new-url";
// The meeting detector: a meeting began {"app": display name or null,
// "source": "mic" or "both"}, or ended {"reason": "mic-released" or
// "meeting-ended"}.
inline constexpr std::string_view meeting_started = "nemba:meeting:started";
inline constexpr std::string_view meeting_ended = "nemba:meeting:ended";
// A window moved: {"label", "position": {"x", "y"}} in physical pixels.
inline constexpr std::string_view window_moved = "nemba://window-moved";
// An update download's progress: {"event": "Started", "data": {"contentLength"}},
// {"event": "Progress", "data": {"chunkLength"}} or {"event": "Finished"}.
inline constexpr std::string_view updater_download_progress = "nemba:updater:download-progress";

inline constexpr std::array all = {pcm_frame,    tray_quick_note, tray_settings, deep_link_new_url,
                                   window_moved, meeting_started, meeting_ended, updater_download_progress};

}  // namespace nemba::events
