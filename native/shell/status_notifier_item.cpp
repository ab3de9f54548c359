/*
 * Exports a tray icon over D-Bus as an org.kde.StatusNotifierItem object, with its menu served
 * through libdbusmenu at a second path. create parses the interface XML, registers the object with
 * a vtable whose property getter forwards to StatusNotifierItem::property, builds the menu, and
 * only then watches for the watcher's name so that the item is already exported when it asks to be
 * shown. Every method call on the item gets an empty reply, so clicks reach the code only through
 * menu entries. The menu entries carry their ids as object data, and on_item_activated passes
 * those ids to options_.on_menu_event. The destructor undoes each step that create completed, in
 * the reverse order.
 */
#include "status_notifier_item.h"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <string_view>

#include <fmt/format.h>

#include "gobject_ref.h"

namespace nemba::shell {

namespace {
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/StatusNotifierItem/Menu";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemIdKey = "nemba-item-id";

constexpr const char* kInterfaceXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Builds the a(iiay) array that IconPixmap and the empty overlay, attention and tooltip icons use:
// one (width, height, bytes) tuple per pixmap. An empty vector gives an empty array.
GVariant* pixmap_list(const std::vector<NotifierPixmap>& pixmaps) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  for (const auto& pixmap : pixmaps) {
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), 1);
    // "@ay" takes the already-built byte variant as it is, so the width and height in the tuple
    // come from the struct and not from the byte count.
    g_variant_builder_add(&list, "(ii@ay)", pixmap.width, pixmap.height, bytes);
  }
  return g_variant_builder_end(&list);
}

// Only the menu is offered: the icon itself has no action of its own.
void on_method(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
               GDBusMethodInvocation* invocation, gpointer) {
  // A null value makes GDBus send an empty reply, which matches these methods, since none of them
  // has out arguments.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
                      gpointer self) {
  // A null return for an unknown name goes back to GDBus as the getter's answer.
  return static_cast<const StatusNotifierItem*>(self)->property(name);
}

// The setter slot is null because the XML declares every property as read-only.
const GDBusInterfaceVTable kVTable = {on_method, on_property, nullptr, {}};

void on_item_activated(DbusmenuMenuitem* item, guint, gpointer options) {
  // Separators get no id and no signal handler, so the null check only guards against an item
  // whose data was never set.
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  auto& on_menu_event = static_cast<NotifierOptions*>(options)->on_menu_event;
  if (id != nullptr && on_menu_event) on_menu_event(std::string(id));
}
}  // namespace

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(GDBusConnection* bus,
                                                                       NotifierOptions options) {
  GError* raw_error = nullptr;
  std::unique_ptr<GDBusNodeInfo, Releaser<g_dbus_node_info_unref>> node(
      g_dbus_node_info_new_for_xml(kInterfaceXml, &raw_error));
  GErrorOwner error(raw_error);
  // The node is null only when parsing fails, and parsing sets the GError, so error->message can
  // be read here.
  if (!node) return fail(fmt::format("tray icon: {}", error->message));
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(bus, std::move(options)));
  // interfaces[0] is the only interface in kInterfaceXml. The raw item pointer is the user data,
  // so the object must be unregistered before the item is freed, which the destructor does.
  item->registration_ = g_dbus_connection_register_object(bus, kItemPath, node->interfaces[0], &kVTable,
                                                          item.get(), nullptr, &raw_error);
  error.reset(raw_error);
  // Returning here destroys item, and because watch_ is still 0 the destructor only releases the
  // bus reference.
  if (item->registration_ == 0) return fail(fmt::format("tray icon: {}", error->message));
  item->build_menu();
  // The appeared callback also runs when the watcher already owns its name at the time of the
  // call. It re-registers after every watcher restart, and on_host reports the panel's presence
  // each time.
  item->watch_ = g_bus_watch_name_on_connection(
      bus, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, gpointer self) {
        auto* owner = static_cast<StatusNotifierItem*>(self);
        owner->register_with_watcher();
        if (owner->options_.on_host) owner->options_.on_host(true);
      },
      +[](GDBusConnection*, const char*, gpointer self) {
        auto* owner = static_cast<StatusNotifierItem*>(self);
        if (owner->options_.on_host) owner->options_.on_host(false);
      },
      item.get(), nullptr);
  return item;
}

// This reference is the one the destructor drops at its end.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, NotifierOptions options)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), options_(std::move(options)) {}

StatusNotifierItem::~StatusNotifierItem() {
  // Unwatching first stops the name callbacks, which hold this pointer, before anything else is
  // torn down.
  if (watch_ != 0) g_bus_unwatch_name(watch_);
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
  if (menu_server_ != nullptr) g_object_unref(menu_server_);
  if (menu_root_ != nullptr) g_object_unref(menu_root_);
  g_object_unref(bus_);
}

// An entry with an empty id becomes a separator. Any other entry becomes a labelled item that
// reports its id when activated.
void StatusNotifierItem::build_menu() {
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  for (const auto& entry : options_.items) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    if (entry.id.empty()) {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
    } else {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
      g_object_set_data_full(G_OBJECT(item), kItemIdKey, g_strdup(entry.id.c_str()), g_free);
      // &options_ stays valid for as long as the item does, and the item keeps the menu root until
      // its destructor runs.
      g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated),
                       &options_);
    }
    dbusmenu_menuitem_child_append(root, item);
    g_object_unref(item);  // the root holds it
  }
  // The server path matches the object path that the Menu property returns, which is how a panel
  // finds the menu.
  DbusmenuServer* server = dbusmenu_server_new(kMenuPath);
  dbusmenu_server_set_root(server, root);
  menu_root_ = G_OBJECT(root);
  menu_server_ = G_OBJECT(server);
}

// The watcher takes the item's path and finds our connection as the sender.
void StatusNotifierItem::register_with_watcher() {
  // The call passes no reply callback, so the result is never examined. A later appearance of the
  // watcher triggers another attempt.
  g_dbus_connection_call(bus_, kWatcher, "/StatusNotifierWatcher", kWatcher, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", kItemPath), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

// Answers by comparing names in turn. Category, Status and WindowId are fixed, the attention,
// overlay and tooltip fields are empty, and the rest come from options_.
GVariant* StatusNotifierItem::property(const char* name) const {
  const std::string_view key(name);
  auto text = [](const std::string& value) { return g_variant_new_string(value.c_str()); };
  if (key == "Category") return g_variant_new_string("ApplicationStatus");
  if (key == "Id") return text(options_.id);
  if (key == "Title") return text(options_.title);
  if (key == "Status") return g_variant_new_string("Active");
  if (key == "WindowId") return g_variant_new_int32(0);
  if (key == "IconName") return text(options_.icon_name);
  if (key == "IconThemePath") return text(options_.icon_theme_path.string());
  if (key == "IconPixmap") return pixmap_list(options_.pixmaps);
  if (key == "OverlayIconPixmap" || key == "AttentionIconPixmap") return pixmap_list({});
  if (key == "OverlayIconName" || key == "AttentionIconName" || key == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (key == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", pixmap_list({}), "", "");
  // True asks the panel to open the menu on a left click instead of sending Activate.
  if (key == "ItemIsMenu") return g_variant_new_boolean(options_.menu_on_left_click);
  if (key == "Menu") return g_variant_new_object_path(kMenuPath);
  return nullptr;
}

}  // namespace nemba::shell
