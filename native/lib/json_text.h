#pragma once
// Command arguments as JSON text. A JSON object keeps one value per key (the
// last one given), so a key given twice in one object would vanish without a
// trace; the parse notes each such key, and a record reader refuses it.
#include <optional>
#include <string_view>
#include <vector>

#include "lib/json.h"

namespace nemba {

// Each key that stood more than once in one object, as a pointer to it
// ("/reminder/title"), in the order the repeats were met.
using RepeatedKeys = std::vector<Json::json_pointer>;

struct ParsedJson {
  Json value;
  RepeatedKeys repeated_keys;
};

// Null when the text is not JSON.
std::optional<ParsedJson> parse_json_text(std::string_view text);

// The repeats below `prefix`, as pointers from there ("/args/reminder/title"
// below "/args" is "/reminder/title").
RepeatedKeys repeated_below(const RepeatedKeys& repeated, const Json::json_pointer& prefix);

}  // namespace nemba
