#pragma once
// How the detector's log lines show their values: true or false; an optional
// value as Some(value) or None; text as a quoted literal (quotes, backslashes
// and control characters escaped).
#include <optional>
#include <string>
#include <string_view>

namespace nemba::meeting_detector {

std::string show(bool value);
std::string show(std::optional<bool> value);
std::string show(std::optional<std::string_view> text);

}  // namespace nemba::meeting_detector
