#pragma once
// The fixed description of the program that the shell needs before it can build
// the application: identity, the configured window, plug-in settings, the
// embedded web content and the access tables for the shell's own commands.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace nemba::config {

struct WindowConfig {
  std::string label;
  std::string url;  // a page of the embedded content
  std::string title;
  double width = 0, height = 0;  // logical pixels
  double min_width = 0, min_height = 0;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, shadow = true, transparent = false;
  bool maximized = false, fullscreen = false, always_on_top = false, center = false;
  bool visible = true, focus = true;
  bool drag_drop_enabled = false;
  bool background_throttling = false;  // false: full speed while hidden
};

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/…"
  std::string_view mime_type;
  std::span<const std::uint8_t> brotli;  // compressed bytes
};

struct AccessTables;  // resolved permission table; see acl.h

// The exception-escape check follows nlohmann::json's noexcept move into its
// assertions; nothing here throws when moved.
struct AppContext {          // NOLINT(bugprone-exception-escape)
  std::string product_name;  // "nemba"
  std::string display_name;  // "Nemba": what the desktop shows (window, tray, launcher)
  std::string version;       // "0.1.8"
  std::string identifier;    // "com.quietbrookstudio.nemba"
  std::vector<WindowConfig> windows;
  nlohmann::json plugins;  // {"deep-link": …, "updater": …}
  std::span<const EmbeddedAsset> assets;
  std::shared_ptr<const AccessTables> access;
  std::span<const std::uint8_t> window_icon_rgba;  // 32 × 32 raw RGBA
  std::uint32_t window_icon_size = 32;
};

struct PackageInfo {
  std::string name, version, authors, description;
};
PackageInfo package_info();

// Build settings (see config/CMakeLists.txt).
std::string backend_url();
std::string update_endpoint();
std::string updater_public_key();

// What a release is: its version and where its updates come from. The
// program runs with the build's own; the desktop update test builds the
// program with others.
struct ReleaseSettings {
  std::string version;             // "0.1.8"
  std::string update_endpoint;     // the release manifest's address
  std::string updater_public_key;  // Base64 of the public-key file that signs releases
};
ReleaseSettings release_settings();

// The tray's symbolic SVG, which the panel tints to its own colours, and its
// full-colour forms for panels that cannot tint: the SVG and the 88 × 88 PNG
// drawn from it.
std::span<const std::uint8_t> tray_icon_symbolic_svg();
std::span<const std::uint8_t> tray_icon_colour_svg();
std::span<const std::uint8_t> tray_icon_png();
std::span<const std::uint8_t> window_icon_rgba();

// One file of the application icon as an icon theme holds it:
// hicolor/<size>/apps/<identifier>.<extension>.
struct ThemeIcon {
  std::string_view size;  // "scalable", "48x48", …
  std::string_view extension;
  std::span<const std::uint8_t> bytes;
};
std::vector<ThemeIcon> app_icons();

// Builds the context once at start-up, on its own thread.
AppContext build_app_context(std::span<const EmbeddedAsset> assets,
                             const ReleaseSettings& release = release_settings());

// The embedded web build, generated at build time.
std::span<const EmbeddedAsset> embedded_assets();
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path);

// Returns whether a shell command ("plugin:<namespace>|<command>") may be called
// from a window with this label showing local (embedded) content.
bool acl_allows(const AppContext& context, std::string_view command, std::string_view window_label,
                bool local_content);
// "Command {} not allowed by ACL"
std::string acl_refusal(std::string_view command);

}  // namespace nemba::config
