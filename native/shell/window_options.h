#pragma once
// How a window is asked for: from the configured main window or from the
// page's create call. Pure; the GTK window is built from this record.
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.h"

#include "lib/app_handle.h"
#include "lib/result.h"

namespace nemba::config {
struct WindowConfig;
}

namespace nemba::shell {

struct WindowOptions {
  std::string label;
  std::string url;  // absolute nemba-app://localhost/… address
  std::string title;
  double width = 800, height = 600;  // logical pixels
  double min_width = 0, min_height = 0;
  std::optional<double> x, y;  // logical pixels
  bool resizable = true, decorations = true, transparent = false, shadow = true;
  bool always_on_top = false, skip_taskbar = false, focus = true, visible = true;
  bool all_workspaces = false, maximized = false;
};

// Letters, digits and "-", "/", ":", "_".
bool valid_label(std::string_view label);

// A page of the embedded content as an absolute address; anything else is refused.
Result<std::string> page_url(std::string_view url);

WindowOptions options_from_config(const config::WindowConfig& window);

// {label, url, title, width, height, x, y, resizable, decorations, transparent,
//  shadow, alwaysOnTop, skipTaskbar, focus, visible, visibleOnAllWorkspaces}
Result<WindowOptions> parse_window_options(const Json& options);

// A size or position value {type: "Logical"|"Physical", …} in logical pixels.
struct LogicalPair {
  double first = 0, second = 0;
};
Result<LogicalPair> logical_value(const Json& value, const char* first, const char* second, double scale);

// {name, position: {x, y}, size: {width, height}, scaleFactor}, physical pixels.
Json monitor_json(const MonitorInfo& monitor);

// The first monitor whose physical rectangle holds the point.
std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& monitors, double x, double y);

}  // namespace nemba::shell
