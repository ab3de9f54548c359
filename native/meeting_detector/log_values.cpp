/*
 * Formats the detector's log values; text goes through quoted_literal, whose escaping keeps a
 * value from breaking its line.
 */
#include "meeting_detector/log_values.h"

#include "lib/path_text.h"

namespace nemba::meeting_detector {

std::string show(bool value) { return value ? "true" : "false"; }

std::string show(std::optional<bool> value) { return value ? "Some(" + show(*value) + ")" : "None"; }

std::string show(std::optional<std::string_view> text) {
  return text ? "Some(" + quoted_literal(*text) + ")" : "None";
}

}  // namespace nemba::meeting_detector
