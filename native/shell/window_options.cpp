/*
 * Turns window requests into WindowOptions records, either from the configured main window or from
 * a page's JSON create call. The create call is checked with valid_label and page_url before
 * numbers and flags are read over the struct's defaults. page_url keeps every window on the
 * embedded content origin. logical_value and the monitor helpers convert sizes, positions and
 * monitor descriptions between page JSON and pixels.
 */
#include "shell/window_options.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "config/app_context.h"
#include "shell/content_policy.h"

namespace nemba::shell {

bool valid_label(std::string_view label) {
  if (label.empty()) return false;
  // Checked byte by byte, so any non-ASCII byte fails.
  for (char c : label) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Result<std::string> page_url(std::string_view url) {
  // An empty address opens the content's index page.
  if (url.empty()) return std::string(content_origin) + "/index.html";
  // Addresses that is_local_url accepts are returned as they are.
  if (is_local_url(url)) return std::string(url);
  std::size_t colon = url.find(':');
  std::size_t end_of_path = url.find_first_of("/?#");
  if ((colon != std::string_view::npos && colon < end_of_path) || url.starts_with("//") ||
      url.find('\\') != std::string_view::npos) {
    return fail(fmt::format("only pages of the embedded content may open in a window: {}", url));
  }
  while (url.starts_with("./")) url.remove_prefix(2);
  while (url.starts_with("/")) url.remove_prefix(1);
  // Leading "./" and "/" pieces were stripped above, so "/index.html" and "index.html" both become
  // the origin plus "/index.html".
  return fmt::format("{}/{}", content_origin, url);
}

WindowOptions options_from_config(const config::WindowConfig& window) {
  WindowOptions o;
  o.label = window.label;
  auto url = page_url(window.url);
  // A configured address that page_url refuses falls back to the index page instead of failing.
  o.url = url.ok() ? url.value() : std::string(content_origin) + "/index.html";
  o.title = window.title;
  o.width = window.width;
  o.height = window.height;
  o.min_width = window.min_width;
  o.min_height = window.min_height;
  o.resizable = window.resizable;
  o.decorations = window.decorations;
  o.transparent = window.transparent;
  o.shadow = window.shadow;
  o.always_on_top = window.always_on_top;
  o.focus = window.focus;
  o.visible = window.visible;
  o.maximized = window.maximized;
  return o;
}

namespace {
// An absent or null key leaves out untouched, so the field keeps its default; any other
// non-boolean value is an error.
Result<void> read_bool(const Json& options, const char* key, bool& out) {
  if (!options.contains(key) || options[key].is_null()) return {};
  if (!options[key].is_boolean())
    return fail(fmt::format("invalid window option {}: expected a boolean", key));
  out = options[key].get<bool>();
  return {};
}

Result<void> read_number(const Json& options, const char* key, std::optional<double>& out) {
  if (!options.contains(key) || options[key].is_null()) return {};
  // Integer JSON numbers are read as doubles too; non-finite values are refused.
  if (!options[key].is_number() || !std::isfinite(options[key].get<double>())) {
    return fail(fmt::format("invalid window option {}: expected a number", key));
  }
  out = options[key].get<double>();
  return {};
}
}  // namespace

Result<WindowOptions> parse_window_options(const Json& options) {
  if (!options.is_object()) return fail("invalid window options: expected an object");
  WindowOptions o;
  if (!options.contains("label") || !options["label"].is_string())
    return fail("invalid window options: missing label");
  o.label = options["label"].get<std::string>();
  if (!valid_label(o.label)) {
    return fail(fmt::format("window label `{}` may only hold letters, digits, -, /, : and _", o.label));
  }
  // A missing or non-string url counts as empty, so the window opens the index page.
  std::string url =
      options.contains("url") && options["url"].is_string() ? options["url"].get<std::string>() : "";
  auto resolved = page_url(url);
  if (!resolved) return fail(resolved.error());
  o.url = resolved.value();
  if (options.contains("title") && options["title"].is_string())
    o.title = options["title"].get<std::string>();

  std::optional<double> width, height;
  // Width and height land in locals, while x and y go straight into the optional fields. The first
  // bad number ends parsing with its error.
  for (auto [key, slot] : {std::pair{"width", &width}, {"height", &height}, {"x", &o.x}, {"y", &o.y}}) {
    if (auto r = read_number(options, key, *slot); !r) return fail(r.error());
  }
  if (width) o.width = *width;
  if (height) o.height = *height;
  // Checked after defaults apply, so a given width of 0 fails while an absent width keeps 800.
  if (o.width < 1 || o.height < 1) return fail("invalid window options: the size must be at least 1 × 1");

  const std::pair<const char*, bool*> flags[] = {
      {"resizable", &o.resizable},
      {"decorations", &o.decorations},
      {"transparent", &o.transparent},
      {"shadow", &o.shadow},
      {"alwaysOnTop", &o.always_on_top},
      {"skipTaskbar", &o.skip_taskbar},
      {"focus", &o.focus},
      {"visible", &o.visible},
      {"visibleOnAllWorkspaces", &o.all_workspaces},
      {"maximized", &o.maximized},
  };
  // The first malformed flag ends parsing; flags that are not given keep the struct's defaults.
  for (auto [key, slot] : flags) {
    if (auto r = read_bool(options, key, *slot); !r) return fail(r.error());
  }
  return o;
}

Result<LogicalPair> logical_value(const Json& value, const char* first, const char* second, double scale) {
  if (!value.is_object()) return fail("expected an object {type, …}");
  std::string type = value.value("type", std::string());
  const Json* inner = &value;
  // Also accepted: {Logical: {width, height}} as some callers send.
  if (type.empty()) {
    for (const char* name : {"Logical", "Physical"}) {
      if (value.contains(name)) {
        type = name;
        inner = &value[name];
      }
    }
  }
  if (type != "Logical" && type != "Physical") return fail("expected type Logical or Physical");
  if (!inner->contains(first) || !inner->contains(second) || !(*inner)[first].is_number() ||
      !(*inner)[second].is_number()) {
    return fail(fmt::format("expected numbers {} and {}", first, second));
  }
  LogicalPair pair{(*inner)[first].get<double>(), (*inner)[second].get<double>()};
  if (!std::isfinite(pair.first) || !std::isfinite(pair.second)) return fail("expected finite numbers");
  // For example, x 1948 at scale 2 gives 974. A scale of zero or less leaves Physical values
  // unchanged.
  if (type == "Physical" && scale > 0) {
    pair.first /= scale;
    pair.second /= scale;
  }
  return pair;
}

// An empty name becomes JSON null; positions and sizes pass through in the monitor's own units.
Json monitor_json(const MonitorInfo& monitor) {
  return {
      {"name", monitor.name.empty() ? Json(nullptr) : Json(monitor.name)},
      {"position", {{"x", monitor.x}, {"y", monitor.y}}},
      {"size", {{"width", monitor.width}, {"height", monitor.height}}},
      {"scaleFactor", monitor.scale_factor},
  };
}

std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& monitors, double x, double y) {
  for (const auto& m : monitors) {
    // Half-open test: a monitor owns its left and top edges, but not its right and bottom ones. A
    // monitor at x 0 that is 2880 wide holds x 2879 but not 2880, which falls to the next monitor.
    if (x >= m.x && y >= m.y && x < double(m.x) + m.width && y < double(m.y) + m.height) return m;
  }
  return std::nullopt;
}

}  // namespace nemba::shell
