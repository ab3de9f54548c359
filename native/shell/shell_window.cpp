/*
 * Builds and drives each GTK top-level window with its WebKit view. The constructor configures the
 * window from WindowOptions, creates a view with the bridge script and its settings, connects the
 * signals and starts loading the page while the window is still hidden; open() shows it later. GTK
 * signals become window_event hooks, and a move also becomes a delivered event. The "nemba-window"
 * data on the view leads WebKit callbacks back to their ShellWindow. Commands check that the
 * window is alive, call GTK, and convert between logical and physical pixels with the scale
 * factor.
 */
#include <cmath>

#include <fmt/format.h>

#include "lib/event_names.h"
#include "lib/log.h"
#include "shell/bridge_script.h"
#include "shell/content_policy.h"
#include "shell/gtk_shell.h"

namespace nemba::shell {

namespace {

// Hidden windows keep full speed: no timer throttling, no animation suspension.
void switch_off_throttling(WebKitSettings* settings) {
  // Features are matched by identifier against WebKit's full feature list; a name that this WebKit
  // does not offer is never matched and so changes nothing.
  static const char* const off[] = {"HiddenPageDOMTimerThrottling", "DOMTimersThrottling",
                                    "HiddenPageCSSAnimationSuspension"};
  std::unique_ptr<WebKitFeatureList, Releaser<webkit_feature_list_unref>> features(
      webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    for (const char* name : off) {
      if (g_strcmp0(webkit_feature_get_identifier(feature), name) == 0) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
      }
    }
  }
}

bool external_link_scheme(const char* uri) {
  for (const char* scheme : {"http:", "https:", "mailto:", "tel:"}) {
    if (g_ascii_strncasecmp(uri, scheme, std::strlen(scheme)) == 0) return true;
  }
  return false;
}

// Link clicks that open elsewhere go to the system's handler; the web view
// itself never leaves our own content.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  // Only navigations and new-window requests are decided here. Returning FALSE leaves responses
  // and every other decision to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A missing URI becomes an empty string so that the string functions below can read it.
  if (uri == nullptr) uri = "";

  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // Navigation of this view within local content, to about: pages or to the app's own blob URLs
  // goes ahead.
  if (!new_window && is_local_url(uri)) return FALSE;
  if (!new_window &&
      (g_str_has_prefix(uri, "about:") || g_str_has_prefix(uri, "blob:nemba-app://localhost/"))) {
    return FALSE;
  }

  // Every other request is ignored in the view. It reaches the system handler only when it would
  // open elsewhere: a new window, or a link clicked with Ctrl or Shift and without Alt, Meta or
  // Super. It must also go to an http, https, mailto or tel address and come from a local page.
  // For example, a Ctrl-click on an https link in a local page opens it with the system, while a
  // plain click on the same link does nothing.
  bool link_click =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  bool opens_elsewhere = new_window || (link_click && (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0);
  bool option_key = (modifiers & (GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK)) != 0;
  const char* page = webkit_web_view_get_uri(view);
  if (opens_elsewhere && !option_key && external_link_scheme(uri) && page != nullptr && is_local_url(page)) {
    if (auto opened = open_with_system(uri); !opened) log_failure("[shell] open {}: {}", uri, opened.error());
  }
  // The request is ignored even after it was handed to the system, so the view itself never
  // navigates away.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Returning null refuses to create any popup view; new-window requests are already answered in
// decide-policy.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer shell_ptr) {
  auto& shell = *static_cast<GtkShell*>(shell_ptr);
  if (event == WEBKIT_LOAD_COMMITTED) {
    // A new document starts without listeners.
    if (auto* window = static_cast<ShellWindow*>(g_object_get_data(G_OBJECT(view), "nemba-window"))) {
      window->forget_listeners();
    }
  }
  // Only when a test script is set, and only for a local page that has finished loading.
  if (event != WEBKIT_LOAD_FINISHED || shell.test_page_script().empty()) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || !is_local_url(uri)) return;
  // No cancellable and no callback are given, so the result and any error of the script are
  // dropped.
  webkit_web_view_evaluate_javascript(view, shell.test_page_script().c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// Any reason value that is not listed gives "ended".
const char* termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was terminated";
  }
  return "ended";
}

// A dead web process leaves a frozen page whose buttons do nothing: the page
// is loaded again, and picks up whatever the native side is still doing (a
// recording goes on meanwhile).
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // The pointer is null when no ShellWindow set the data; the log then shows "?" and only the
  // reload happens.
  auto* window = static_cast<ShellWindow*>(g_object_get_data(G_OBJECT(view), "nemba-window"));
  log_failure("[shell] the web process of window `{}` {}; reloading its page",
              window != nullptr ? window->label() : std::string("?"), termination_text(reason));
  // Listeners are dropped at once, so events stop going to the dead page until the reloaded page
  // listens again.
  if (window != nullptr) window->forget_listeners();
  webkit_web_view_reload(view);
}

WebKitWebView* new_web_view(GtkShell& shell, const WindowOptions& options, bool see_through) {
  GObjectRef<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const char* allow[] = {"nemba-app://localhost/*", nullptr};
  std::unique_ptr<WebKitUserScript, Releaser<webkit_user_script_unref>> script(webkit_user_script_new(
      bridge_script(options.label, see_through).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
  webkit_user_content_manager_add_script(content.get(), script.get());

  // Scripts may use the clipboard, and swipe gestures for back and forward are off. When the shell
  // chose rendering without compositing, hardware acceleration is switched off for every view.
  GObjectRef<WebKitSettings> settings(webkit_settings_new());
  switch_off_throttling(settings.get());
  webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  if (shell.rendering() == RenderingMode::without_compositing) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // Console messages go to standard output only when a test script is set.
  if (!shell.test_page_script().empty()) {
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
  }

  // Floating: the window that takes it in owns it.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context(), "user-content-manager", content.get(),
      "settings", settings.get(), "is-controlled-by-automation", shell.automation() ? TRUE : FALSE, nullptr));

  // Only a window that really got an RGBA visual on a compositing screen gets a clear page
  // background; any other view keeps its default background.
  if (see_through) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  // Each handler gets the shell as user data; only on_load_changed reads it.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(view, "create", G_CALLBACK(on_create), &shell);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &shell);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &shell);
  return view;
}

// An icon is built only from a square RGBA buffer of exactly side*side*4 bytes (a side of 64 needs
// 16384 bytes). A side of 0 or any other buffer size gives no icon.
GObjectRef<GdkPixbuf> window_icon(const config::AppContext& context) {
  std::size_t side = context.window_icon_size;
  if (side == 0 || context.window_icon_rgba.size() != side * side * 4) return nullptr;
  // g_bytes_new_static does not copy, so the context's buffer must outlive the pixbuf. Each row is
  // side*4 bytes, with 8 bits per channel and alpha.
  GBytesOwner bytes(g_bytes_new_static(context.window_icon_rgba.data(), context.window_icon_rgba.size()));
  return GObjectRef<GdkPixbuf>(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, int(side),
                                                         int(side), int(side * 4)));
}

// GDK's logical geometry is multiplied by the monitor's scale, so a 1920x1080 area at scale 2 is
// reported as 3840x2160. Negative sizes clamp to 0, and a missing model name becomes an empty
// string.
MonitorInfo describe(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  MonitorInfo info;
  const char* model = gdk_monitor_get_model(monitor);
  info.name = model != nullptr ? model : "";
  info.x = area.x * scale;
  info.y = area.y * scale;
  info.width = std::uint32_t(std::max(0, area.width * scale));
  info.height = std::uint32_t(std::max(0, area.height * scale));
  info.scale_factor = scale;
  return info;
}

}  // namespace

// Everything is set up before the page starts loading at the end; nothing is shown here.
ShellWindow::ShellWindow(GtkShell& shell, const WindowOptions& options)
    : shell_(shell), label_(options.label), resizable_(options.resizable) {
  // Our own reference, so the window object outlives GTK's destruction of it.
  window_.reset(GTK_WINDOW(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL))));
  gtk_window_set_title(window_.get(), options.title.c_str());
  gtk_window_set_default_size(window_.get(), int(std::lround(options.width)),
                              int(std::lround(options.height)));
  // Size hints are set only when at least one minimum is positive; the other minimum stays 0 from
  // the zeroed struct.
  if (options.min_width > 0 || options.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = int(std::lround(options.min_width));
    hints.min_height = int(std::lround(options.min_height));
    gtk_window_set_geometry_hints(window_.get(), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window_.get(), options.decorations);
  gtk_window_set_keep_above(window_.get(), options.always_on_top);
  // skip_taskbar keeps the window off both the taskbar and the pager.
  gtk_window_set_skip_taskbar_hint(window_.get(), options.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_.get(), options.skip_taskbar);
  gtk_window_set_focus_on_map(window_.get(), options.focus);
  if (options.all_workspaces) gtk_window_stick(window_.get());
  if (options.maximized) gtk_window_maximize(window_.get());
  // A position is applied only when both x and y are given.
  if (options.x && options.y)
    gtk_window_move(window_.get(), int(std::lround(*options.x)), int(std::lround(*options.y)));
  if (auto icon = window_icon(shell.context())) gtk_window_set_icon(window_.get(), icon.get());
  // Without a compositing manager the clear parts of a window come out black:
  // such a window is drawn opaque, and its page is told so.
  bool see_through = false;
  // see_through is true only with both an RGBA visual and a compositing screen. It decides the
  // window's visual, app-paintable drawing, the bridge script's flag and the view's background.
  if (options.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_.get()));
    GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
    see_through = visual != nullptr && gdk_screen_is_composited(screen);
    if (see_through) {
      gtk_widget_set_visual(GTK_WIDGET(window_.get()), visual);
      gtk_widget_set_app_paintable(GTK_WIDGET(window_.get()), TRUE);
    }
  }

  view_ = new_web_view(shell, options, see_through);
  // Links the view back to this object for WebKit callbacks, which get only the view. The pointer
  // is raw, so it must not be used after this object is gone.
  g_object_set_data(G_OBJECT(view_), "nemba-window", this);
  // A fixed-size window also pins the view's size request, because a non-resizable GTK window
  // takes its size from what its child requests.
  if (!options.resizable) {
    gtk_widget_set_size_request(GTK_WIDGET(view_), int(std::lround(options.width)),
                                int(std::lround(options.height)));
    gtk_window_set_resizable(window_.get(), FALSE);
  }
  gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));

  // Every handler gets this as data; the destructor disconnects them all by that same data.
  g_signal_connect(window_.get(), "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_.get(), "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_.get(), "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_.get(), "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_.get(), "destroy", G_CALLBACK(on_destroy), this);

  // Loading starts now, while the window is still hidden.
  webkit_web_view_load_uri(view_, options.url.c_str());
}

// Does nothing for a destroyed window or when the options ask for it to stay hidden; when focus is
// asked for, it is also presented.
void ShellWindow::open(const WindowOptions& options) {
  if (!window_ || !options.visible) return;
  gtk_widget_show(GTK_WIDGET(window_.get()));
  if (options.focus) gtk_window_present(window_.get());
}

// A window that is still alive has its handlers disconnected before it is destroyed, so on_destroy
// never runs against an object in destruction. When GTK has already destroyed the window, window_
// is empty and nothing is left to do.
ShellWindow::~ShellWindow() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    gtk_widget_destroy(GTK_WIDGET(window_.get()));
  }
}

// Every window command starts with this check; after destruction it fails with a message such as
// "window `main` is closed".
Result<void> ShellWindow::require_alive() const {
  if (!window_) return fail(fmt::format("window `{}` is closed", label_));
  return {};
}

// view_ is also null after on_destroy. The script runs without waiting for or reporting its
// result.
void ShellWindow::evaluate(const std::string& script) {
  if (view_ == nullptr) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The shell is told only when the set really changes: a duplicate listen or an unlisten of an
// absent event says nothing.
void ShellWindow::listen(const std::string& event) {
  if (events_.insert(event).second) shell_.listeners_changed();
}

void ShellWindow::unlisten(const std::string& event) {
  if (events_.erase(event) != 0) shell_.listeners_changed();
}

// An empty set skips the notification, so loads that bring no listeners cost nothing.
void ShellWindow::forget_listeners() {
  if (events_.empty()) return;
  events_.clear();
  shell_.listeners_changed();
}

// Does nothing without a window_event hook; prevent_close is not read for events sent through
// here.
void ShellWindow::send_event(WindowEventKind kind) {
  WindowEvent event{kind};
  if (shell_.hooks().window_event) shell_.hooks().window_event(shell_, *this, event);
}

// The hook can veto the close by setting prevent_close; returning TRUE keeps GTK from running its
// default handler.
gboolean ShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  WindowEvent event{WindowEventKind::close_requested};
  if (window->shell_.hooks().window_event)
    window->shell_.hooks().window_event(window->shell_, *window, event);
  if (event.prevent_close) return TRUE;
  return FALSE;  // the default handler destroys the window
}

// GTK sends configure events for moves and resizes alike. A move is detected by comparing with the
// last position seen, while resized is sent for every configure event, a pure move included.
gboolean ShellWindow::on_configure(GtkWidget*, GdkEventConfigure* configure, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  std::pair<int, int> position{configure->x, configure->y};
  if (window->last_position_ != position) {
    // The first configure event only records the position. Positions (0,0) and then (10,20) at
    // scale 2 give one moved event with x 20 and y 40.
    bool first = !window->last_position_;
    window->last_position_ = position;
    if (!first) {
      int scale = window->scale_factor();
      // The empty target sends it to every listening window, in physical pixels.
      window->shell_.deliver(std::string(events::window_moved),
                             {{"label", window->label_},
                              {"position", {{"x", position.first * scale}, {"y", position.second * scale}}}},
                             "");
      window->send_event(WindowEventKind::moved);
    }
  }
  window->send_event(WindowEventKind::resized);
  return FALSE;
}

gboolean ShellWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<ShellWindow*>(self)->send_event(WindowEventKind::focused);
  return FALSE;
}

gboolean ShellWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<ShellWindow*>(self)->send_event(WindowEventKind::unfocused);
  return FALSE;
}

// Order matters here. The GTK reference is moved out first, so alive() is false and commands fail
// during the hook. The label is copied because window_destroyed may free this object, and no
// member may be touched after that.
void ShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  GObjectRef<GtkWindow> gone = std::move(window->window_);
  window->view_ = nullptr;
  window->forget_listeners();
  std::string label = window->label_;
  {
    WindowEvent event{WindowEventKind::destroyed};
    if (window->shell_.hooks().window_event)
      window->shell_.hooks().window_event(window->shell_, *window, event);
  }
  // Our reference is dropped before the shell is told, because the shell may free this object.
  gone.reset();
  window->shell_.window_destroyed(label);  // may free the window object
}

// A window hidden through hide() is moved back to its saved place before it is shown, and the
// saved place is then forgotten.
Result<void> ShellWindow::show() {
  if (auto alive = require_alive(); !alive) return alive;
  if (hidden_at_ && !gtk_widget_get_visible(GTK_WIDGET(window_.get())))
    gtk_window_move(window_.get(), hidden_at_->first, hidden_at_->second);
  hidden_at_.reset();
  gtk_widget_show(GTK_WIDGET(window_.get()));
  return {};
}

// The place is recorded only while the window is visible, so hiding it twice keeps the first
// place.
Result<void> ShellWindow::hide() {
  if (auto alive = require_alive(); !alive) return alive;
  if (gtk_widget_get_visible(GTK_WIDGET(window_.get()))) {
    int x = 0, y = 0;
    gtk_window_get_position(window_.get(), &x, &y);
    hidden_at_ = std::pair{x, y};
  }
  gtk_widget_hide(GTK_WIDGET(window_.get()));
  return {};
}

Result<void> ShellWindow::unminimize() {
  if (auto alive = require_alive(); !alive) return alive;
  gtk_window_deiconify(window_.get());
  return {};
}

Result<void> ShellWindow::set_focus() {
  if (auto alive = require_alive(); !alive) return alive;
  gtk_window_present(window_.get());
  return {};
}

// A destroyed window is reported as an error, not as false.
Result<bool> ShellWindow::is_visible() {
  if (auto alive = require_alive(); !alive) return fail(alive.error());
  return bool(gtk_widget_get_visible(GTK_WIDGET(window_.get())));
}

// GTK draws its own title bar only with client-side decorations; the page
// keeps the system title bar here, so there is nothing to switch.
Result<void> ShellWindow::set_title_bar_overlay() { return require_alive(); }

// Once the window has a GDK surface, the monitor comes from that surface; before then, GTK's
// position is used as a point. When no monitor is found, the result is an empty optional, not an
// error.
Result<std::optional<MonitorInfo>> ShellWindow::current_monitor() {
  if (auto alive = require_alive(); !alive) return fail(alive.error());
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
  GdkMonitor* monitor = nullptr;
  if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_.get()))) {
    monitor = gdk_display_get_monitor_at_window(display, surface);
  } else {
    int x = 0, y = 0;
    gtk_window_get_position(window_.get(), &x, &y);
    monitor = gdk_display_get_monitor_at_point(display, x, y);
  }
  if (monitor == nullptr) return std::optional<MonitorInfo>();
  return std::optional<MonitorInfo>(describe(monitor));
}

// The place is GTK's (a window just created is not where its surface is yet);
// the frame's size and the title bar's height are the window manager's.
Result<WindowArea> ShellWindow::area() {
  // Before the surface is visible, the size is GTK's own and the title bar counts as 0. Once
  // visible, width and height come from the frame extents, and the title bar is the gap from the
  // top of the frame to the content origin: frame.y 100 and origin_y 137 give 37.
  if (auto alive = require_alive(); !alive) return fail(alive.error());
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(window_.get(), &x, &y);
  gtk_window_get_size(window_.get(), &width, &height);
  int title_bar = 0;
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  if (surface != nullptr && gdk_window_is_visible(surface)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(surface, &frame);
    int origin_x = 0, origin_y = 0;
    gdk_window_get_origin(surface, &origin_x, &origin_y);
    width = frame.width;
    height = frame.height;
    title_bar = std::max(0, origin_y - frame.y);
  }
  int scale = scale_factor();
  // The second value is the top of the content: y 100, a title bar of 37 and scale 2 give 274.
  return WindowArea{{x * scale, y * scale, width * scale, height * scale}, (y + title_bar) * scale};
}

// Falls back to 1 for a destroyed window and never reports less than 1, so the physical setters
// never divide by 0.
int ShellWindow::scale_factor() const {
  return window_.get() == nullptr ? 1 : std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_.get())));
}

Result<void> ShellWindow::set_position_logical(double x, double y) {
  if (auto alive = require_alive(); !alive) return alive;
  // Logical coordinates are truncated toward zero, so 10.9 becomes 10; sizes, by contrast, are
  // rounded.
  gtk_window_move(window_.get(), int(std::trunc(x)), int(std::trunc(y)));
  return {};
}

Result<void> ShellWindow::set_size_logical(double width, double height) {
  if (auto alive = require_alive(); !alive) return alive;
  // Sizes are rounded and kept at 1 pixel or more, so 0.4 becomes 1. A non-resizable window also
  // needs its view's size request changed, because that request is what holds its size.
  int w = std::max(1, int(std::lround(width)));
  int h = std::max(1, int(std::lround(height)));
  if (!resizable_) gtk_widget_set_size_request(GTK_WIDGET(view_), w, h);
  gtk_window_resize(window_.get(), w, h);
  return {};
}

// Physical pixels are divided by the scale: 301 at scale 2 gives 150.5, which set_position_logical
// truncates to 150.
Result<void> ShellWindow::set_position_physical(std::int32_t x, std::int32_t y) {
  double scale = scale_factor();
  return set_position_logical(x / scale, y / scale);
}

// 801 at scale 2 gives 400.5, which set_size_logical rounds to 401.
Result<void> ShellWindow::set_size_physical(std::uint32_t width, std::uint32_t height) {
  double scale = scale_factor();
  return set_size_logical(width / scale, height / scale);
}

// Closes the window as a user would, so delete-event runs and the hook can still prevent it.
Result<void> ShellWindow::close() {
  if (auto alive = require_alive(); !alive) return alive;
  gtk_window_close(window_.get());
  return {};
}

Result<void> ShellWindow::minimize() {
  if (auto alive = require_alive(); !alive) return alive;
  gtk_window_iconify(window_.get());
  return {};
}

Result<void> ShellWindow::toggle_maximize() {
  if (auto alive = require_alive(); !alive) return alive;
  if (gtk_window_is_maximized(window_.get())) {
    gtk_window_unmaximize(window_.get());
  } else {
    gtk_window_maximize(window_.get());
  }
  return {};
}

// Starts a move by the window manager from the pointer's current screen position, as if button 1
// were pressed. The command fails when the seat has no pointer.
Result<void> ShellWindow::start_dragging() {
  if (auto alive = require_alive(); !alive) return alive;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (pointer == nullptr) return fail("no pointer to drag with");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_.get(), 1, x, y, GDK_CURRENT_TIME);
  return {};
}

Result<void> ShellWindow::set_always_on_top(bool on) {
  if (auto alive = require_alive(); !alive) return alive;
  gtk_window_set_keep_above(window_.get(), on);
  return {};
}

// GTK's logical values are scaled to physical pixels, so 640x480 at scale 2 gives 1280x960;
// outer_size works the same way.
Result<std::pair<std::int32_t, std::int32_t>> ShellWindow::outer_position() {
  if (auto alive = require_alive(); !alive) return fail(alive.error());
  int x = 0, y = 0;
  gtk_window_get_position(window_.get(), &x, &y);
  int scale = scale_factor();
  return std::pair{x * scale, y * scale};
}

Result<std::pair<std::int32_t, std::int32_t>> ShellWindow::outer_size() {
  if (auto alive = require_alive(); !alive) return fail(alive.error());
  int w = 0, h = 0;
  gtk_window_get_size(window_.get(), &w, &h);
  int scale = scale_factor();
  return std::pair{w * scale, h * scale};
}

// Monitors are listed in GDK's order, in physical pixels; with no default display the list is
// empty.
std::vector<MonitorInfo> GtkShell::monitors() const {
  std::vector<MonitorInfo> out;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return out;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    out.push_back(describe(gdk_display_get_monitor(display, i)));
  }
  return out;
}

// Falls back to the first monitor when no primary monitor is set; with no monitors at all, the
// result is nullopt.
std::optional<MonitorInfo> GtkShell::primary_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::nullopt;
  return describe(monitor);
}

}  // namespace nemba::shell
