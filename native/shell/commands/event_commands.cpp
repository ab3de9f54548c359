// plugin:event|…: a window hears only the events it listens for; the page
// emits to every listening window or to one.
#include <fmt/format.h>

#include "shell/commands/shell_command.h"

namespace nemba::shell {
namespace {

// Allows only ASCII letters, digits and - / : _, and refuses the empty name. So "app:ready"
// passes, while "a b" or "é" fail, since each byte of a multibyte character fails the test.
bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char ch : name) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
              ch == '/' || ch == ':' || ch == '_';
    if (!ok) return false;
  }
  return true;
}

// A missing or non-text "event" keeps the error from text(). A name that fails the check becomes
// an error listing the allowed characters.
Result<std::string> event_arg(const ShellCall& c) {
  auto event = c.args.text("event");
  if (!event) return event;
  if (!valid_event_name(event.value())) {
    return fail(fmt::format("invalid event name `{}`: letters, digits, -, /, : and _ only", event.value()));
  }
  return event;
}

// One template serves listen and unlisten. A caller whose window is no longer found still gets
// null, not an error.
template <bool listening>
CommandAnswer listen(ShellCall& c) {
  auto event = event_arg(c);
  if (!event) return fail(event.error());
  if (auto window = c.shell.find_window(c.call.window_label)) {
    if (listening) {
      window->listen(event.value());
    } else {
      window->unlisten(event.value());
    }
  }
  return json_answer(nullptr);
}

// emit: every listening window; emit_to: the listening window named by
// target (a label, or {label}).
CommandAnswer emit(ShellCall& c, const std::string& target) {
  auto event = event_arg(c);
  if (!event) return fail(event.error());
  // payload is optional, so its absence is not an error.
  auto payload = c.args.optional_value("payload");
  if (!payload) return fail(payload.error());
  // An empty target, as emit_everywhere passes, means every listening window.
  c.shell.deliver(event.value(), payload.value(), target);
  return json_answer(nullptr);
}

CommandAnswer emit_everywhere(ShellCall& c) { return emit(c, ""); }

// target may be a plain label string or an object whose label is a string. Anything else,
// including {label: 5} or an empty label, is refused.
CommandAnswer emit_to(ShellCall& c) {
  auto target = c.args.optional_value("target");
  if (!target) return fail(target.error());
  std::string label;
  if (target.value().is_string()) label = target.value().get<std::string>();
  if (target.value().is_object() && target.value().contains("label") && target.value()["label"].is_string()) {
    label = target.value()["label"].get<std::string>();
  }
  if (label.empty()) return fail("invalid args `target` for command `emit_to`: expected a window label");
  return emit(c, label);
}

constexpr ShellCommand rows[] = {
    {"listen", listen<true>},
    {"unlisten", listen<false>},
    {"emit", emit_everywhere},
    {"emit_to", emit_to},
};

}  // namespace

const ShellTable event_table{"event", rows};

}  // namespace nemba::shell
