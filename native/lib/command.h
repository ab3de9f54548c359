#pragma once
// The shape of one named-command call as the shell hands it to the router.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "lib/json.h"
#include "lib/json_text.h"
#include "lib/result.h"

namespace nemba {

// A raw-bytes payload or answer (the two file readers answer with these).
struct RawBytes {
  std::vector<std::uint8_t> bytes;
};

using CommandPayload = std::variant<Json, RawBytes>;
using CommandValue = std::variant<Json, RawBytes>;
using CommandAnswer = Result<CommandValue>;

struct CommandCall {
  std::string name;
  CommandPayload payload;
  // Label of the web view that sent the call; set by the shell, never by the page.
  std::string window_label;
  // Answers the call exactly once. May be called from any thread.
  std::function<void(CommandAnswer)> resolve;
  // The keys given twice in the JSON payload's text (the payload holds the last of each).
  RepeatedKeys repeated_keys{};
};

}  // namespace nemba
