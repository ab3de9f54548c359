/*
 * Assembles the program's fixed description: the main window, values baked in at build time
 * through macros, and the AppContext that joins them with the embedded assets, plug-in settings
 * and the access tables from acl.cpp. build_app_context takes a ReleaseSettings, so a caller can
 * give another version and update source than the build's own that release_settings returns.
 */
#include "config/app_context.h"

#include <algorithm>

#include "config/acl.h"

namespace nemba::config {

namespace {
WindowConfig main_window() {
  WindowConfig w;
  // The label must stay "main": acl.cpp grants shell commands by window label, and its patterns
  // hold "main", so a renamed window would be refused every shell command.
  w.label = "main";
  w.url = "index.html";
  w.title = "Nemba";
  w.width = 450;
  w.height = 800;
  w.min_width = 320;
  w.min_height = 400;
  w.drag_drop_enabled = false;
  w.background_throttling = false;
  return w;
}
}  // namespace

std::string backend_url() { return NEMBA_BACKEND_URL; }
std::string update_endpoint() { return NEMBA_UPDATE_ENDPOINT; }
std::string updater_public_key() { return NEMBA_UPDATER_PUBKEY; }

ReleaseSettings release_settings() { return {NEMBA_VERSION, update_endpoint(), updater_public_key()}; }

PackageInfo package_info() { return {"nemba", NEMBA_VERSION, "you", "Meeting recorder and meeting notes"}; }

AppContext build_app_context(std::span<const EmbeddedAsset> assets, const ReleaseSettings& release) {
  AppContext context;
  context.product_name = "nemba";
  context.display_name = "Nemba";
  context.version = release.version;
  context.identifier = "com.quietbrookstudio.nemba";
  context.windows = {main_window()};
  // deep-link registers the "nemba" scheme; the updater gets the release's endpoint as a
  // one-element list, plus its public key.
  context.plugins = {
      {"deep-link", {{"desktop", {{"schemes", {"nemba"}}}}}},
      {"updater", {{"endpoints", {release.update_endpoint}}, {"pubkey", release.updater_public_key}}},
  };
  context.assets = assets;
  // Built once per context and shared read-only; acl_allows refuses every command while this
  // pointer is null.
  context.access = std::make_shared<const AccessTables>(build_access_tables());
  context.window_icon_rgba = window_icon_rgba();
  return context;
}

std::span<const std::uint8_t> app_icon_svg();
std::span<const std::uint8_t> app_icon_png_32();
std::span<const std::uint8_t> app_icon_png_48();
std::span<const std::uint8_t> app_icon_png_128();
std::span<const std::uint8_t> app_icon_png_256();

std::vector<ThemeIcon> app_icons() {
  return {{"scalable", "svg", app_icon_svg()},
          {"32x32", "png", app_icon_png_32()},
          {"48x48", "png", app_icon_png_48()},
          {"128x128", "png", app_icon_png_128()},
          {"256x256", "png", app_icon_png_256()}};
}

// A linear scan comparing whole paths, so "/index.html" matches and "index.html" does not; the
// result points into the caller's span.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path) {
  auto found =
      std::find_if(assets.begin(), assets.end(), [&](const EmbeddedAsset& a) { return a.path == path; });
  return found == assets.end() ? nullptr : &*found;
}

}  // namespace nemba::config
