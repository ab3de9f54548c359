// The tray icon: a StatusNotifierItem through libayatana-appindicator, which
// falls back to a plain status icon where no tray host runs. The panel finds
// the icon by name in a private icon theme folder: the symbolic icon, which it
// tints to its own colours, and the full-colour one under the same name
// without "-symbolic", for panels that look icons up as regular ones.
#include <libayatana-appindicator/app-indicator.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "lib/gobject_ref.h"
#include "lib/os_error.h"
#include "shell/desktop_icons.h"
#include "shell/gtk_shell.h"

namespace nemba::shell {

namespace {
Result<GObjectRef<GdkPixbuf>> decode_png(const std::vector<std::uint8_t>& png) {
  GObjectRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  GError* raw_error = nullptr;
  // The loader is closed exactly once, whether the bytes were taken or not.
  bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &raw_error);
  bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw_error : nullptr);
  GErrorOwner error(raw_error);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!written || !closed || pixbuf == nullptr) {
    return fail(fmt::format("asset not found: tray icon: {}", error ? error->message : "not an image"));
  }
  return add_ref(pixbuf);
}

struct SizedPng {
  std::string size;  // "22x22"
  std::vector<std::uint8_t> bytes;
};

// The full-colour image at the panels' usual sizes, for hosts that load no SVG.
Result<std::vector<SizedPng>> scaled_pngs(GdkPixbuf* image) {
  std::vector<SizedPng> pngs;
  for (int side : {16, 22, 24, 32, 48}) {
    GObjectRef<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(image, side, side, GDK_INTERP_HYPER));
    gchar* buffer = nullptr;
    gsize length = 0;
    GError* raw_error = nullptr;
    bool saved =
        scaled && gdk_pixbuf_save_to_buffer(scaled.get(), &buffer, &length, "png", &raw_error, nullptr);
    GTextOwner owned(buffer);
    GErrorOwner error(raw_error);
    if (!saved) {
      return fail(fmt::format("tray icon at {} pixels: {}", side, error ? error->message : "no image"));
    }
    auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
    pngs.push_back({fmt::format("{0}x{0}", side), {bytes, bytes + length}});
  }
  return pngs;
}

// A folder only this user can read, for the icon theme the panel loads from.
Result<std::filesystem::path> private_icon_folder(const std::string& identifier) {
  std::filesystem::path folder =
      std::filesystem::path(g_get_user_runtime_dir()) / fmt::format("{}-tray-{}", identifier, getpid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail(fmt::format("tray icon folder {}: {}", folder.string(), os_error_text(errno)));
  }
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    return fail(fmt::format("tray icon folder {} is not ours", folder.string()));
  }
  chmod(folder.c_str(), 0700);
  return folder;
}

// <folder>/hicolor/scalable/apps/<name>-symbolic.svg, and the full-colour icon
// as <folder>/hicolor/{scalable,<n>x<n>}/apps/<name>.{svg,png}.
Result<void> write_tray_icons(const std::filesystem::path& folder, const std::string& name,
                              const TrayMenu& menu, GdkPixbuf* image) {
  auto pngs = scaled_pngs(image);
  if (!pngs) return fail(pngs.error());
  std::vector<config::ThemeIcon> colour = {{"scalable", "svg", menu.colour_svg}};
  for (const auto& png : pngs.value()) colour.push_back({png.size, "png", png.bytes});
  if (auto written = install_theme_icons(folder, name, colour); !written) return written;
  return install_theme_icons(folder, name + "-symbolic", {{"scalable", "svg", menu.symbolic_svg}});
}

void remove_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
}  // namespace

void GtkShell::choose_tray_item(const std::string& id) {
  // A copy: the handler may end the program, and the tray with it.
  if (tray_ && tray_->on_menu_event) tray_->on_menu_event(std::string(id));
}

Result<void> GtkShell::build_tray(TrayMenu tray_menu) {
  if (tray_) return fail("the tray icon exists already");
  auto image = decode_png(tray_menu.png);
  if (!image) return fail(image.error());
  auto folder = private_icon_folder(context_.identifier);
  if (!folder) return fail(folder.error());
  std::string icon_name = tray_menu.id.empty() ? "tray" : tray_menu.id;
  if (auto written = write_tray_icons(folder.value(), icon_name, tray_menu, image.value().get()); !written) {
    remove_folder(folder.value());
    return written;
  }

  auto tray = std::make_unique<Tray>();
  tray->icon_folder = folder.value();
  tray->on_menu_event = std::move(tray_menu.on_menu_event);
  tray->menu.reset(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
  for (const auto& item : tray_menu.items) {
    GtkWidget* entry =
        item.id.empty() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.label.c_str());
    if (!item.id.empty()) {
      tray->item_ids.push_back(std::make_unique<std::string>(item.id));
      g_object_set_data(G_OBJECT(entry), "nemba-item-id", tray->item_ids.back().get());
      g_signal_connect(
          entry, "activate", G_CALLBACK(+[](GtkMenuItem* menu_item, gpointer self) {
            auto* id = static_cast<std::string*>(g_object_get_data(G_OBJECT(menu_item), "nemba-item-id"));
            if (id != nullptr) static_cast<GtkShell*>(self)->choose_tray_item(*id);
          }),
          this);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu.get()), entry);
  }
  gtk_widget_show_all(tray->menu.get());

  std::string symbolic = icon_name + "-symbolic";
  AppIndicator* indicator =
      app_indicator_new(tray_menu.id.c_str(), symbolic.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (indicator == nullptr) {
    remove_folder(tray->icon_folder);
    return fail("tray icon: the indicator could not be created");
  }
  tray->indicator.reset(G_OBJECT(indicator));
  app_indicator_set_icon_theme_path(indicator, tray->icon_folder.c_str());
  app_indicator_set_icon_full(indicator, symbolic.c_str(), context_.display_name.c_str());
  app_indicator_set_title(indicator, context_.display_name.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(tray->menu.get()));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  tray_ = std::move(tray);
  return {};
}

void GtkShell::destroy_tray() {
  if (!tray_) return;
  tray_->indicator.reset();
  if (tray_->menu) gtk_widget_destroy(tray_->menu.get());
  remove_folder(tray_->icon_folder);
  tray_.reset();
}

}  // namespace nemba::shell
