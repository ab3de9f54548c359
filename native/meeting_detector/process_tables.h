#pragma once
// What the detector looks for in the process list: meeting applications,
// their call-engine ("helper") processes, dictation tools and web browsers.
// Patterns are lower case and match as substrings of the lower-cased name.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nemba::meeting_detector {

struct MeetingApp {
  std::string_view pattern;
  std::string_view display_name;
};

std::span<const MeetingApp> meeting_apps();
std::span<const std::string_view> helper_patterns();
std::span<const std::string_view> dictation_patterns();
std::span<const std::string_view> browser_patterns();

// The process names of one reading, lower-cased once for every scan. Empty
// names are left out: they match nothing.
class LowerCaseNames {
 public:
  explicit LowerCaseNames(const std::vector<std::string>& names);
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

// Each scan walks the names in order; the first name that any pattern matches
// ends it, and that name's first matching pattern (in table order) decides.
std::optional<std::string_view> find_meeting_app(const LowerCaseNames& names);  // the display name
std::optional<std::string_view> find_helper(const LowerCaseNames& names);       // the pattern
std::optional<std::string_view> find_dictation(const LowerCaseNames& names);    // the pattern
bool find_browser(const LowerCaseNames& names);

// Lower case as far as matching ASCII patterns can tell: ASCII letters, and
// the two other characters whose lower case holds an ASCII letter (KELVIN
// SIGN is "k"; CAPITAL I WITH DOT ABOVE is "i" and a combining dot). Other
// characters are kept: neither they nor their lower case can take part in a
// match, since a multi-byte UTF-8 sequence never holds an ASCII byte.
std::string lower_case_for_matching(std::string_view name);

}  // namespace nemba::meeting_detector
