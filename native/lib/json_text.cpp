/*
 * Parses JSON text and records every key repeated within one object, using the parser's callback.
 * A stack of Levels mirrors the open objects and arrays. Each level remembers the keys seen in it
 * and the current key or array index, so a repeat's pointer can be built. repeated_below re-roots
 * those pointers beneath a prefix.
 */
#include "lib/json_text.h"

#include <set>
#include <string>

namespace nemba {
namespace {

// One open object or array, with the key or index of the member being read.
struct Level {
  bool object = false;
  std::set<std::string> keys{};
  std::string key{};
  std::size_t index = 0;
};

// The pointer to the innermost open object or array.
Json::json_pointer pointer_to(const std::vector<Level>& levels) {
  Json::json_pointer pointer;
  // Stops before the innermost level, whose key the caller appends. For example, in
  // {"a":[{"x":1,"x":2}]} the levels are object (key a), array (index 0) and object. That gives
  // /a/0 and the repeat /a/0/x.
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
    if (levels[i].object)
      pointer /= levels[i].key;
    else
      pointer /= levels[i].index;
  }
  return pointer;
}

}  // namespace

std::optional<ParsedJson> parse_json_text(std::string_view text) {
  std::vector<Level> levels;
  RepeatedKeys repeated;
  // Only arrays count their members; objects move on through key events.
  auto member_done = [&] {
    if (!levels.empty() && !levels.back().object) ++levels.back().index;
  };
  auto note = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        levels.push_back({.object = true});
        break;
      case Json::parse_event_t::array_start:
        levels.push_back({});
        break;
      case Json::parse_event_t::key: {
        Level& level = levels.back();
        level.key = parsed.get<std::string>();
        if (!level.keys.insert(level.key).second) repeated.push_back(pointer_to(levels) / level.key);
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        // Closing a nested container ends one member of its parent, so a parent array's index
        // advances.
        levels.pop_back();
        member_done();
        break;
      case Json::parse_event_t::value:
        member_done();
        break;
    }
    return true;
  };
  // With exceptions off, invalid text yields a discarded value instead of throwing. The callback
  // always returns true, so nothing is dropped.
  Json value = Json::parse(text, note, false);
  if (value.is_discarded()) return std::nullopt;
  return ParsedJson{std::move(value), std::move(repeated)};
}

RepeatedKeys repeated_below(const RepeatedKeys& repeated, const Json::json_pointer& prefix) {
  const std::string start = prefix.to_string() + "/";
  RepeatedKeys below;
  for (const Json::json_pointer& pointer : repeated) {
    std::string text = pointer.to_string();
    // Cutting at start.size() - 1 keeps the leading slash, so /args/reminder/title under /args
    // gives /reminder/title. The trailing slash in start stops /argsx from matching.
    if (text.starts_with(start)) below.emplace_back(text.substr(start.size() - 1));
  }
  return below;
}

}  // namespace nemba
