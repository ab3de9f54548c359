// The tray icon: a StatusNotifierItem through libayatana-appindicator, which
// falls back to a plain status icon where no tray host runs.
#include <libayatana-appindicator/app-indicator.h>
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
Result<void> check_png(const std::vector<std::uint8_t>& png) {
  GObjectRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  GError* raw_error = nullptr;
  // The loader is closed exactly once, whether the bytes were taken or not.
  bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &raw_error);
  bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw_error : nullptr);
  GErrorOwner error(raw_error);
  bool ok = written && closed && gdk_pixbuf_loader_get_pixbuf(loader.get()) != nullptr;
  std::string message = error ? error->message : "not an image";
  if (!ok) return fail(fmt::format("asset not found: tray icon: {}", message));
  return {};
}

// A folder only this user can read, for the image the tray host loads by path.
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

}  // namespace

Result<void> GtkShell::build_tray(TrayMenu tray_menu) {
  if (tray_) return fail("the tray icon exists already");
  if (auto png = check_png(tray_menu.png); !png) return png;
  auto folder = private_icon_folder(context_.identifier);
  if (!folder) return fail(folder.error());
  std::string icon_name = tray_menu.id.empty() ? "tray" : tray_menu.id;
  std::filesystem::path icon_file = folder.value() / (icon_name + ".png");
  {
    std::ofstream out(icon_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(tray_menu.png.data()), std::streamsize(tray_menu.png.size()));
    if (!out) return fail(fmt::format("write {}: failed", icon_file.string()));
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
            auto* shell = static_cast<GtkShell*>(self);
            auto* id = static_cast<std::string*>(g_object_get_data(G_OBJECT(menu_item), "nemba-item-id"));
            if (shell->tray_ && shell->tray_->on_menu_event && id != nullptr) {
              std::string chosen = *id;
              shell->tray_->on_menu_event(chosen);
            }
          }),
          this);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu.get()), entry);
  }
  gtk_widget_show_all(tray->menu.get());

  AppIndicator* indicator =
      app_indicator_new_with_path(tray_menu.id.c_str(), icon_name.c_str(),
                                  APP_INDICATOR_CATEGORY_APPLICATION_STATUS, tray->icon_folder.c_str());
  if (indicator == nullptr) return fail("tray icon: the indicator could not be created");
  tray->indicator.reset(G_OBJECT(indicator));
  app_indicator_set_title(indicator, context_.product_name.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(tray->menu.get()));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  tray_ = std::move(tray);
  return {};
}

void GtkShell::destroy_tray() {
  if (!tray_) return;
  tray_->indicator.reset();
  if (tray_->menu) gtk_widget_destroy(tray_->menu.get());
  std::error_code ec;
  std::filesystem::remove_all(tray_->icon_folder, ec);
  tray_.reset();
}

}  // namespace nemba::shell
