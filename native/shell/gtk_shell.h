#pragma once
// The GTK side of the shell: one object that owns the application, the web
// context, the windows and the tray. Internal to native/shell.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/app_context.h"
#include "lib/gobject_ref.h"
#include "shell/rendering_mode.h"
#include "shell/shell.h"
#include "shell/window_options.h"

namespace nemba::shell {

class GtkShell;

class ShellWindow final : public WindowHandle {
 public:
  // Not shown yet: open() shows it, once the program has seen it created.
  ShellWindow(GtkShell& shell, const WindowOptions& options);
  ~ShellWindow() override;
  void open(const WindowOptions& options);

  std::string label() const override { return label_; }
  Result<void> show() override;
  Result<void> hide() override;
  Result<void> unminimize() override;
  Result<void> set_focus() override;
  Result<bool> is_visible() override;
  Result<void> set_title_bar_overlay() override;
  Result<std::optional<MonitorInfo>> current_monitor() override;
  Result<void> set_position_physical(std::int32_t x, std::int32_t y) override;
  Result<void> set_size_physical(std::uint32_t width, std::uint32_t height) override;
  Result<WindowArea> area() override;

  // Used by the window commands. All on the main thread.
  Result<void> close();
  Result<void> minimize();
  Result<void> toggle_maximize();
  Result<void> start_dragging();
  Result<void> set_always_on_top(bool on);
  Result<void> set_size_logical(double width, double height);
  Result<void> set_position_logical(double x, double y);
  Result<std::pair<std::int32_t, std::int32_t>> outer_position();
  Result<std::pair<std::int32_t, std::int32_t>> outer_size();
  int scale_factor() const;

  bool alive() const { return window_ != nullptr; }
  GtkWindow* gtk_window() const { return window_.get(); }
  WebKitWebView* web_view() const { return view_; }
  // The events the page listens for (main thread); every change is told to the shell.
  bool listens_for(const std::string& event) const { return events_.contains(event); }
  void listen(const std::string& event);
  void unlisten(const std::string& event);
  void forget_listeners();
  const std::set<std::string>& listened_events() const { return events_; }
  // Evaluates a script in the page; ignored once the window is gone.
  void evaluate(const std::string& script);

 private:
  Result<void> require_alive() const;
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  void send_event(WindowEventKind kind);

  GtkShell& shell_;
  std::string label_;
  GObjectRef<GtkWindow> window_;   // our own reference; empty once GTK destroyed the window
  WebKitWebView* view_ = nullptr;  // owned by the window
  bool resizable_ = true;
  std::set<std::string> events_;
  std::optional<std::pair<int, int>> last_position_;
  // Where the window was when it was hidden: a window manager may place a
  // window that is shown again anywhere it likes.
  std::optional<std::pair<int, int>> hidden_at_;
};

class GtkShell final : public AppHandle {
 public:
  GtkShell(ShellBuilder builder, const config::AppContext& context, std::filesystem::path executable,
           std::vector<std::string> arguments);
  ~GtkShell() override;

  // Runs the application; returns the exit status.
  Result<int> run(int argc, char** argv);

  // AppHandle (main-thread parts noted in app_handle.h).
  std::shared_ptr<WindowHandle> window(std::string_view label) override;
  void emit(std::string_view event, const Json& payload) override;
  bool listens(std::string_view event) override;
  Result<std::filesystem::path> app_data_dir() override;
  void run_on_main(std::function<void()> task) override;
  Result<void> build_tray(TrayMenu tray_menu) override;
  Result<void> register_deep_link_schemes() override;
  void exit(int code) override;
  void restart() override;

  // For windows, the content scheme and the shell commands (main thread).
  const config::AppContext& context() const { return context_; }
  ShellHooks& hooks() { return builder_.hooks; }
  bool has_plugin(Plugin plugin) const;
  WebKitWebContext* web_context() const { return web_context_.get(); }
  Result<std::shared_ptr<ShellWindow>> create_window(const WindowOptions& options);
  std::shared_ptr<ShellWindow> find_window(std::string_view label) const;
  std::shared_ptr<ShellWindow> window_of(WebKitWebView* view) const;
  std::vector<std::string> window_labels() const;
  void window_destroyed(const std::string& label);
  // A window's listened events changed: the union that listens() reads is built again.
  void listeners_changed();
  // Delivers to listening windows; every window when target is empty.
  void deliver(const std::string& event, const Json& payload, const std::string& target);
  const std::optional<std::vector<std::string>>& current_deep_links() const { return deep_links_; }
  std::vector<MonitorInfo> monitors() const;
  std::optional<MonitorInfo> primary_monitor() const;
  const std::string& content_security_policy() const { return csp_; }
  const std::string& test_page_script() const { return builder_.test_page_script; }
  bool automation() const { return automation_; }
  RenderingMode rendering() const { return rendering_; }

 private:
  static int on_command_line(GApplication*, GApplicationCommandLine*, gpointer self);
  static gboolean on_end_signal(gpointer self);
  void watch_end_signals();
  void unwatch_end_signals();
  void first_launch(const std::vector<std::string>& arguments);
  void choose_webkit_rendering();
  void later_launch(const std::vector<std::string>& arguments);
  void setup_web_context();
  void shut_down();
  void release_bus_name();
  void allow_automation();
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer self);

  ShellBuilder builder_;
  const config::AppContext& context_;
  std::filesystem::path executable_;
  std::vector<std::string> arguments_;
  GObjectRef<GtkApplication> application_;
  GObjectRef<WebKitWebContext> web_context_;
  std::vector<std::shared_ptr<ShellWindow>> windows_;
  // Every event some window listens for; written on the main thread, read from any.
  std::mutex listened_mutex_;
  std::set<std::string, std::less<>> listened_;
  std::optional<std::vector<std::string>> deep_links_;
  bool launched_ = false;
  int exit_code_ = 0;
  bool restart_ = false;
  std::string csp_;
  bool automation_ = false;
  RenderingMode rendering_ = RenderingMode::as_webkit_chooses;
  std::vector<guint> end_signal_sources_;
  struct Tray {
    GObjectRef<GObject> indicator;      // AppIndicator
    GObjectRef<GtkWidget> menu;         // exported to the panel by the indicator
    std::filesystem::path icon_folder;  // the icon theme the panel loads from
    std::function<void(const std::string&)> on_menu_event;
    std::vector<std::unique_ptr<std::string>> item_ids;  // outlive the menu's signal handlers
  };
  std::unique_ptr<Tray> tray_;
  void choose_tray_item(const std::string& id);
  void destroy_tray();
  std::thread scheme_registration_;  // joined when the shell shuts down
};

// The nemba-app:// scheme: embedded content and the command transport.
void register_content_scheme(GtkShell& shell);

// The shell's own commands ("plugin:<namespace>|<command>"), after the access check.
// Answers through call.resolve.
// False, with the call left unanswered, when the shell has no such command.
bool dispatch_shell_command(GtkShell& shell, const CommandCall& call);

// System handler for an address (xdg-open), with an argument vector.
Result<void> open_with_system(const std::string& url);

}  // namespace nemba::shell
