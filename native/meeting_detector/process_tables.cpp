/*
 * Holds the pattern tables and the scans the detector runs over one reading of process names.
 * LowerCaseNames lower-cases each non-empty name once. Each find_ function then runs the shared
 * scan(), which returns the index of the first pattern matched by the first matching name, and
 * turns it into a display name, the pattern itself or a yes or no. Every view returned points into
 * the constant tables, never into the names, so a process's own name never reaches a caller.
 */
#include "meeting_detector/process_tables.h"

#include <array>

namespace nemba::meeting_detector {
namespace {

using namespace std::string_view_literals;

// Matched as substrings, so any name holding "zoom.us" finds Zoom. "slack helper (huddle)" is also
// a helper pattern, so that one process yields both an application and a helper.
constexpr std::array<MeetingApp, 17> kMeetingApps{{
    {"zoom.us", "Zoom"},
    {"zoomclips", "Zoom"},
    {"microsoft teams", "Microsoft Teams"},
    {"teams (work or school)", "Microsoft Teams"},
    {"ms teams", "Microsoft Teams"},
    {"webex", "Webex"},
    {"webexhelper", "Webex"},
    {"googlemeet", "Google Meet"},
    {"meet.google.com", "Google Meet"},
    {"slack helper (huddle)", "Slack Huddle"},
    {"slackhuddle", "Slack Huddle"},
    {"discord helper", "Discord"},
    {"facetime", "FaceTime"},
    {"whereby", "Whereby"},
    {"bluejeans", "BlueJeans"},
    {"ringcentral", "RingCentral"},
    {"around", "Around"},
}};

constexpr std::array kHelpers{
    "cpthost"sv,
    "airhost"sv,
    "caphost"sv,
    "zoomshareonscreen"sv,
    "msteamsaudioservice"sv,
    "msteamscallengine"sv,
    "teamscallengine"sv,
    "webexcallengine"sv,
    "slack helper (huddle)"sv,
    "slackhuddle"sv,
};

// Table order decides between overlapping patterns: "wispr flow" precedes "wispr", so a process
// named "Wispr Flow" reports "wispr flow".
constexpr std::array kDictation{
    "wispr flow"sv,        "wisprflow"sv,     "wispr"sv,        "superwhisper"sv,
    "super whisper"sv,     "whisperflow"sv,   "whisper flow"sv, "macwhisper"sv,
    "voiceink"sv,          "talon"sv,         "dragon"sv,       "dictation"sv,
    "speechrecognition"sv, "voice control"sv, "voicecontrol"sv,
};

// Short patterns match inside other words: a process named "search" counts as a browser through
// "arc".
constexpr std::array kBrowsers{
    "google chrome"sv, "chromium"sv, "brave browser"sv, "microsoft edge"sv, "msedge"sv,
    "safari"sv,        "firefox"sv,  "arc"sv,           "vivaldi"sv,        "opera"sv,
};

// The first name with a match, and the index of its first matching pattern.
template <class Table, class PatternOf>
std::optional<std::size_t> scan(const LowerCaseNames& names, const Table& table, PatternOf pattern_of) {
  // Names on the outside, patterns inside: an earlier name beats an earlier pattern, so names
  // "dictation" then "wispr flow" report "dictation".
  for (const std::string& name : names.names()) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (name.find(pattern_of(table[i])) != std::string::npos) return i;
    }
  }
  return std::nullopt;
}

constexpr auto itself = [](std::string_view pattern) { return pattern; };

std::optional<std::string_view> scan_patterns(const LowerCaseNames& names,
                                              std::span<const std::string_view> table) {
  // The returned view is the table's own text, which has static storage and outlives the names.
  auto found = scan(names, table, itself);
  if (!found) return std::nullopt;
  return table[*found];
}

}  // namespace

std::span<const MeetingApp> meeting_apps() { return kMeetingApps; }
std::span<const std::string_view> helper_patterns() { return kHelpers; }
std::span<const std::string_view> dictation_patterns() { return kDictation; }
std::span<const std::string_view> browser_patterns() { return kBrowsers; }

LowerCaseNames::LowerCaseNames(const std::vector<std::string>& names) {
  names_.reserve(names.size());
  for (const std::string& name : names) {
    if (!name.empty()) names_.push_back(lower_case_for_matching(name));
  }
}

std::optional<std::string_view> find_meeting_app(const LowerCaseNames& names) {
  // Both tables go through the same scan; only the accessor that picks the pattern differs.
  auto found = scan(names, kMeetingApps, [](const MeetingApp& app) { return app.pattern; });
  if (!found) return std::nullopt;
  return kMeetingApps[*found].display_name;
}

std::optional<std::string_view> find_helper(const LowerCaseNames& names) {
  return scan_patterns(names, kHelpers);
}

std::optional<std::string_view> find_dictation(const LowerCaseNames& names) {
  return scan_patterns(names, kDictation);
}

// Only whether some browser runs matters, not which one.
bool find_browser(const LowerCaseNames& names) { return scan(names, kBrowsers, itself).has_value(); }

std::string lower_case_for_matching(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Only ASCII letters are shifted; every other byte, including the parts of multi-byte
    // characters, is copied as it is.
    if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (name.substr(i, 3) == "\xE2\x84\xAA") {  // U+212A KELVIN SIGN
      out.push_back('k');
      // With the loop's ++i, this consumes all three bytes of the sequence and writes one.
      i += 2;
    } else if (name.substr(i, 2) == "\xC4\xB0") {  // U+0130 CAPITAL I WITH DOT ABOVE
      out += "i\xCC\x87";
      // With the loop's ++i, both bytes are consumed while three are written, so the output can be
      // longer than the input.
      i += 1;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace nemba::meeting_detector
