// plugin:webview|…: a window holds one web view, which fills it; it opens
// only pages of our own content.
#include "shell/commands/shell_command.h"

namespace nemba::shell {
namespace {

CommandAnswer create_webview_window(ShellCall& c) {
  auto given = c.args.optional_value("options");
  if (!given) return fail(given.error());
  auto options = parse_window_options(given.value());
  if (!options) return fail(options.error());
  auto made = c.shell.create_window(options.value());
  if (!made) return fail(made.error());
  return json_answer(nullptr);
}

CommandAnswer webview_position(ShellCall& c) {
  return with_window(c, [](ShellWindow&) { return json_answer({{"x", 0}, {"y", 0}}); });
}

CommandAnswer nothing(ShellCall&) { return json_answer(nullptr); }

constexpr ShellCommand rows[] = {
    {"create_webview_window", create_webview_window},
    {"get_all_webviews", window_labels},
    {"webview_position", webview_position},
    {"webview_size", outer_size},
    {"internal_toggle_devtools", nothing},
};

}  // namespace

const ShellTable webview_table{"webview", rows};

}  // namespace nemba::shell
