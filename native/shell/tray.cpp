// The tray icon: a StatusNotifierItem for the panel (status_notifier_item.h),
// and a plain status icon where no panel takes such items.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include <fmt/format.h>

#include "gobject_ref.h"
#include "gtk_shell.h"
#include "os_error.h"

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
  return GObjectRef<GdkPixbuf>(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0));
}

// The panel picks the size nearest its own; these cover the usual panels at scale 1 and 2.
std::vector<NotifierPixmap> pixmaps_of(GdkPixbuf* image) {
  std::vector<NotifierPixmap> pixmaps;
  for (int side : {16, 22, 32, 48, 88}) {
    GObjectRef<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(image, side, side, GDK_INTERP_HYPER));
    if (!scaled) continue;
    NotifierPixmap pixmap{side, side, {}};
    const guint8* pixels = gdk_pixbuf_read_pixels(scaled.get());
    int stride = gdk_pixbuf_get_rowstride(scaled.get());
    pixmap.argb.reserve(static_cast<std::size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
      const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < side; ++x) {
        const guint8* rgba = row + static_cast<std::ptrdiff_t>(x) * 4;
        pixmap.argb.insert(pixmap.argb.end(), {rgba[3], rgba[0], rgba[1], rgba[2]});
      }
    }
    pixmaps.push_back(std::move(pixmap));
  }
  return pixmaps;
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

// The symbolic icon in the theme's layout, <folder>/hicolor/scalable/apps/<name>.svg,
// and loose in the folder, where panels that read no theme layout look.
Result<void> write_symbolic_icon(const std::filesystem::path& folder, const std::string& name,
                                 const std::vector<std::uint8_t>& svg) {
  std::filesystem::path apps = folder / "hicolor" / "scalable" / "apps";
  std::error_code ec;
  std::filesystem::create_directories(apps, ec);
  if (ec) return fail(fmt::format("create {}: {}", apps.string(), os_error_text(ec)));
  for (const auto& file : {apps / (name + ".svg"), folder / (name + ".svg")}) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(svg.data()), std::streamsize(svg.size()));
    if (!out) return fail(fmt::format("write {}: failed", file.string()));
  }
  return {};
}

void popup(GtkStatusIcon*, gpointer menu) { gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr); }

// The plain status icon (an XEmbed tray icon) for desktops whose panel takes no
// StatusNotifierItem; GTK deprecates it, but there it is the only way in.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
GObjectRef<GObject> new_status_icon(GdkPixbuf* image, const std::string& title, GtkWidget* menu,
                                    bool menu_on_left_click) {
  GtkStatusIcon* icon = gtk_status_icon_new_from_pixbuf(image);
  gtk_status_icon_set_title(icon, title.c_str());
  gtk_status_icon_set_visible(icon, FALSE);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(popup), menu);
  if (menu_on_left_click) g_signal_connect(icon, "activate", G_CALLBACK(popup), menu);
  return GObjectRef<GObject>(G_OBJECT(icon));
}

void show_status_icon(GObject* icon, bool shown) {
  gtk_status_icon_set_visible(GTK_STATUS_ICON(icon), shown);
}
G_GNUC_END_IGNORE_DEPRECATIONS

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
  std::string icon_name = (tray_menu.id.empty() ? "tray" : tray_menu.id) + "-symbolic";
  if (auto written = write_symbolic_icon(folder.value(), icon_name, tray_menu.symbolic_svg); !written) {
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
  tray->status_icon = new_status_icon(image.value().get(), context_.display_name, tray->menu.get(),
                                      tray_menu.menu_on_left_click);
  GObject* status_icon = tray->status_icon.get();

  GObjectRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) {
    // No session bus, so no panel item: the plain status icon stands alone.
    show_status_icon(status_icon, true);
    tray_ = std::move(tray);
    return {};
  }
  NotifierOptions options;
  options.id = tray_menu.id;
  options.title = context_.display_name;
  options.icon_name = icon_name;
  options.icon_theme_path = tray->icon_folder;
  options.pixmaps = pixmaps_of(image.value().get());
  options.menu_on_left_click = tray_menu.menu_on_left_click;
  options.items = tray_menu.items;
  options.on_menu_event = [this](const std::string& id) { choose_tray_item(id); };
  options.on_host = [status_icon](bool panel) { show_status_icon(status_icon, !panel); };
  auto item = StatusNotifierItem::create(bus.get(), std::move(options));
  if (!item) {
    remove_folder(tray->icon_folder);
    return fail(item.error());
  }
  tray->item = std::move(item.value());
  tray_ = std::move(tray);
  return {};
}

void GtkShell::destroy_tray() {
  if (!tray_) return;
  tray_->item.reset();
  tray_->status_icon.reset();
  if (tray_->menu) gtk_widget_destroy(tray_->menu.get());
  remove_folder(tray_->icon_folder);
  tray_.reset();
}

}  // namespace nemba::shell
