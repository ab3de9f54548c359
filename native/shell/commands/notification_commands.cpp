// plugin:notification|…: desktop notifications through libnotify. The
// desktop asks no permission, so every permission reads "granted".
#include <libnotify/notify.h>

#include <fmt/format.h>

#include "lib/gobject_ref.h"
#include "shell/commands/shell_command.h"

namespace nemba::shell {
namespace {

// {title, body}, or the same under "options".
CommandAnswer show_notification(ShellCall& c) {
  // Arguments are read from "options" when it is an object, with the command's name kept for error
  // texts. Otherwise they are read from the top-level args.
  auto nested = c.args.optional_value("options");
  if (!nested) return fail(nested.error());
  const CommandPayload options_payload{nested.value()};
  const CommandArgs options =
      nested.value().is_object() ? CommandArgs(c.args.command(), options_payload) : c.args;
  auto title = options.optional_text("title");
  if (!title) return fail(title.error());
  auto body = options.optional_text("body");
  if (!body) return fail(body.error());
  // A missing title and an empty one are both refused before libnotify is touched.
  if (title.value().value_or("").empty()) {
    return fail("invalid args `title` for command `notify`: a notification needs a title");
  }
  // Without a successful notify_init the command fails instead of showing anything.
  if (!notify_is_initted()) return fail("notifications are not available");
  const std::string text = body.value().value_or("");
  // An empty body is passed as null, so only the title shows. GObjectRef drops the notification's
  // reference when the handler returns.
  GObjectRef<NotifyNotification> note(
      notify_notification_new(title.value()->c_str(), text.empty() ? nullptr : text.c_str(), nullptr));
  GError* raw_error = nullptr;
  bool shown = notify_notification_show(note.get(), &raw_error);
  // GErrorOwner frees the error on every path; its message, when present, becomes the failure
  // text.
  GErrorOwner error(raw_error);
  if (!shown) return fail(fmt::format("notification failed: {}", error ? error->message : "unknown error"));
  return json_answer(nullptr);
}

// Each permission query answers in the shape its command expects: a bool, a state string, or
// {display: "granted"}.
CommandAnswer granted(ShellCall&) { return json_answer(true); }
CommandAnswer granted_state(ShellCall&) { return json_answer("granted"); }
CommandAnswer granted_display(ShellCall&) { return json_answer({{"display", "granted"}}); }

// notify and show share one handler.
constexpr ShellCommand rows[] = {
    {"is_permission_granted", granted},  {"request_permission", granted_state},
    {"permission_state", granted_state}, {"check_permissions", granted_display},
    {"notify", show_notification},       {"show", show_notification},
};

}  // namespace

const ShellTable notification_table{"notification", rows};

}  // namespace nemba::shell
