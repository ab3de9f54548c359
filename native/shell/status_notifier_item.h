#pragma once
// The tray icon as desktop panels take it: a StatusNotifierItem on the session
// bus with its menu exported as com.canonical.dbusmenu. The panel finds the
// icon by name in the given theme folder (a symbolic icon it tints to its own
// colours) or, where it cannot, draws the full-colour pixmaps.
#include <gio/gio.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_handle.h"
#include "result.h"

namespace nemba::shell {

struct NotifierPixmap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> argb;  // ARGB32, each pixel in network byte order
};

struct NotifierOptions {
  std::string id;
  std::string title;
  std::string icon_name;
  std::filesystem::path icon_theme_path;
  std::vector<NotifierPixmap> pixmaps;
  bool menu_on_left_click = false;
  std::vector<TrayMenuItem> items;
  std::function<void(const std::string& item_id)> on_menu_event;
  // Called with true when a panel that shows such items is on the bus, false when there is none.
  std::function<void(bool)> on_host;
};

class StatusNotifierItem {
 public:
  // Exports the item and asks the panel's watcher to show it, now and whenever a watcher appears.
  static Result<std::unique_ptr<StatusNotifierItem>> create(GDBusConnection* bus, NotifierOptions options);
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;
  ~StatusNotifierItem();

  // A property's value as the item exports it; null for a name it does not have.
  GVariant* property(const char* name) const;

 private:
  StatusNotifierItem(GDBusConnection* bus, NotifierOptions options);
  void build_menu();
  void register_with_watcher();

  GDBusConnection* bus_;  // a reference of our own
  NotifierOptions options_;
  unsigned registration_ = 0;
  unsigned watch_ = 0;
  GObject* menu_server_ = nullptr;  // DbusmenuServer
  GObject* menu_root_ = nullptr;    // DbusmenuMenuitem
};

}  // namespace nemba::shell
