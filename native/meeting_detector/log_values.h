#pragma once
// How the detector's log lines show their values: true or false; an optional
// value as Some(value) or None; text in double quotes, with quotes,
// backslashes and control characters escaped (\n, \t, \r, \0, \", \\ and
// \u{hex}), so that no text can break a line or pose as another one.
#include <optional>
#include <string>
#include <string_view>

namespace nemba::meeting_detector {

std::string show(bool value);
std::string show(std::optional<bool> value);
std::string show(std::optional<std::string_view> text);
std::string quote_text(std::string_view text);

}  // namespace nemba::meeting_detector
