/*
 * GtkShell owns the GTK application, the WebKit web context and the windows, and runs the
 * program's life. run checks the identifier, opens the display and runs the GApplication. Its
 * first command-line signal does the start-up, while later ones, from second launches, deliver
 * deep links or a reopen event. Events from any thread pass through emit, which checks a
 * mutex-guarded set of listened events before posting delivery to the main loop. exit and restart
 * also work through the main loop and take effect after g_application_run returns.
 */
#include "shell/gtk_shell.h"

#include <glib-unix.h>
#include <libnotify/notify.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "lib/app_paths.h"
#include "lib/event_names.h"
#include "lib/log.h"
#include "lib/os_error.h"
#include "lib/thread_name.h"
#include "shell/bridge_script.h"
#include "shell/content_policy.h"
#include "shell/deep_links.h"
#include "shell/desktop_icons.h"
#include "shell/gl_renderer.h"
#include "shell/main_loop.h"

namespace nemba::shell {

namespace {
// An unset or empty variable gives nullopt, and backend_sources then allows any loopback port.
std::optional<std::string> runtime_backend() {
  const char* url = std::getenv("NEMBA_BACKEND_URL");
  if (url == nullptr || *url == '\0') return std::nullopt;
  return std::string(url);
}
}  // namespace

// The policy is computed once here, so a later change to NEMBA_BACKEND_URL has no effect.
// Automation is on only when NEMBA_WEBDRIVER is exactly "1".
GtkShell::GtkShell(ShellBuilder builder, const config::AppContext& context, std::filesystem::path executable,
                   std::vector<std::string> arguments)
    : builder_(std::move(builder)),
      context_(context),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)),
      csp_(shell::content_security_policy(backend_sources(runtime_backend(), config::backend_url()))),
      automation_(std::getenv("NEMBA_WEBDRIVER") != nullptr &&
                  std::string_view(std::getenv("NEMBA_WEBDRIVER")) == "1") {}

// run already calls shut_down, so shut_down must tolerate a second call, which it does.
GtkShell::~GtkShell() { shut_down(); }

bool GtkShell::has_plugin(Plugin plugin) const {
  return std::find(builder_.plugins.begin(), builder_.plugins.end(), plugin) != builder_.plugins.end();
}

Result<int> GtkShell::run(int argc, char** argv) {
  if (!g_application_id_is_valid(context_.identifier.c_str())) {
    return fail(fmt::format("invalid application identifier `{}`", context_.identifier));
  }
  // Without a display there is no application to build; GTK would end the
  // process itself later, with a status of its own.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return fail(fmt::format("cannot open display: {}", display != nullptr ? display : ""));
  }
  // What the desktop shows for the program: its name, and the class of its
  // windows, which the desktop entry's StartupWMClass names.
  g_set_application_name(context_.display_name.c_str());
  gdk_set_program_class(context_.display_name.c_str());
  // With HANDLES_COMMAND_LINE, a second launch forwards its arguments to the running instance's
  // command-line handler, and its own run returns once they are handed over.
  application_.reset(gtk_application_new(context_.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  g_signal_connect(application_.get(), "command-line", G_CALLBACK(on_command_line), this);
  watch_end_signals();
  int status = g_application_run(G_APPLICATION(application_.get()), argc, argv);
  // launched_ is set only by this process's command-line handler, so false means this process was
  // a forwarding second launch.
  bool primary = launched_;
  // Still watched while the exit clean-up runs, so a second signal cannot cut it short.
  if (primary && builder_.hooks.run_event) builder_.hooks.run_event(*this, RunEventKind::exit);
  unwatch_end_signals();
  if (primary) release_bus_name();
  shut_down();
  if (!primary) return status;  // a second launch handed its arguments over
  if (restart_) {
    std::vector<char*> args;
    for (auto& a : arguments_) args.push_back(a.data());
    args.push_back(nullptr);
    // execv returns only on failure, which is logged and gives status 1.
    execv(executable_.c_str(), args.data());
    log_failure("[shell] restart {}: {}", executable_.string(), os_error_text(errno));
    return 1;
  }
  return exit_code_;
}

// Argument 0, the program name, is dropped. The 0 returned becomes the exit status of the process
// that launched this command line.
int GtkShell::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  int argc = 0;
  GStrvOwner argv(g_application_command_line_get_arguments(command_line, &argc));
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv.get()[i]);
  if (!shell->launched_) {
    shell->launched_ = true;
    shell->first_launch(arguments);
  } else {
    shell->later_launch(arguments);
  }
  return 0;
}

// Ended by the session (SIGTERM) or a terminal (SIGINT), the program leaves
// through its event loop, as it does when it quits, so that its exit
// clean-up runs.
void GtkShell::watch_end_signals() {
  // g_unix_signal_add runs the handler from the main loop, not in signal context, so it may call
  // hooks and GTK. The source ids are kept for removal.
  for (int signal_number : {SIGTERM, SIGINT})
    end_signal_sources_.push_back(g_unix_signal_add(signal_number, on_end_signal, this));
}

void GtkShell::unwatch_end_signals() {
  for (guint source : end_signal_sources_) g_source_remove(source);
  end_signal_sources_.clear();
}

// The source stays installed, so a repeated signal reaches the end_requested hook again. Without
// that hook, the signal quits with status 0.
gboolean GtkShell::on_end_signal(gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  if (shell->builder_.hooks.end_requested) {
    shell->builder_.hooks.end_requested(*shell);
  } else {
    shell->exit(0);
  }
  return G_SOURCE_CONTINUE;
}

// The next instance (a restart, or a launch right after the exit) must find the
// name free, so it is given back and the bus has confirmed it before we go on.
void GtkShell::release_bus_name() {
  // An application GLib has already unregistered no longer holds the name.
  if (!g_application_get_is_registered(G_APPLICATION(application_.get()))) return;
  // The synchronous call blocks until the bus replies or 2000 ms pass, and a failure is not
  // reported.
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_.get()));
  if (bus == nullptr) return;
  GVariantOwner reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ReleaseName",
                                                  g_variant_new("(s)", context_.identifier.c_str()), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
}

// Deep links are recorded before windows and hooks run. Rendering is chosen before the web context
// is built, and the content scheme is registered before any window loads a page. A window that
// fails is logged and the others are still made. The setup hook then runs, followed by the ready
// event.
void GtkShell::first_launch(const std::vector<std::string>& arguments) {
  if (has_plugin(Plugin::deep_link)) {
    auto urls = deep_link_urls(arguments, deep_link_schemes(context_.plugins));
    if (!urls.empty()) deep_links_ = urls;
  }
  if (has_plugin(Plugin::notification)) notify_init(context_.display_name.c_str());
  choose_webkit_rendering();
  setup_web_context();
  register_content_scheme(*this);
  for (const auto& configured : context_.windows) {
    if (auto made = create_window(options_from_config(configured)); !made) {
      log_failure("[shell] window {}: {}", configured.label, made.error());
    }
  }
  if (builder_.hooks.setup) builder_.hooks.setup(*this);
  if (builder_.hooks.run_event) builder_.hooks.run_event(*this, RunEventKind::ready);
}

// A second launch without deep links raises reopen. Otherwise its URLs replace the stored ones and
// go to every window listening for the event. This runs on the main loop, so deliver is called
// directly.
void GtkShell::later_launch(const std::vector<std::string>& arguments) {
  std::vector<std::string> urls;
  if (has_plugin(Plugin::deep_link)) urls = deep_link_urls(arguments, deep_link_schemes(context_.plugins));
  if (urls.empty()) {
    if (builder_.hooks.run_event) builder_.hooks.run_event(*this, RunEventKind::reopen);
    return;
  }
  deep_links_ = urls;
  deliver(std::string(events::deep_link_new_url), urls, "");
}

namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Any /dev/dri/renderD* entry counts. A missing or unreadable /dev/dri sets failed and gives
// false.
bool has_render_node() {
  std::error_code failed;
  for (std::filesystem::directory_iterator entry("/dev/dri", failed), end; !failed && entry != end;
       entry.increment(failed)) {
    if (entry->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

void GtkShell::choose_webkit_rendering() {
  // The EGL probe runs only when a render node exists. Both environment settings are passed to
  // choose_rendering along with these facts.
  bool node = has_render_node();
  RenderingFacts facts{node, node ? gl_renderer_name() : std::nullopt,
                       environment("WEBKIT_SKIA_ENABLE_CPU_RENDERING"),
                       environment("WEBKIT_DISABLE_COMPOSITING_MODE")};
  auto choice = choose_rendering(facts);
  rendering_ = choice.mode;
  if (choice.mode == RenderingMode::without_compositing) {
    log_progress("[shell] rendering: without compositing ({})", choice.reason);
  } else {
    log_progress("[shell] rendering: as WebKit chooses ({})", choice.reason);
  }
}

void GtkShell::setup_web_context() {
  GObjectRef<WebKitWebsiteDataManager> manager;
  auto data_dir = app_data_dir();
  // Browser data goes under the app data folder's webview, and the cache under the user cache
  // folder's identifier/webview. Without a data folder, storage is ephemeral.
  if (data_dir) {
    std::string data = (data_dir.value() / "webview").string();
    std::string cache =
        (std::filesystem::path(g_get_user_cache_dir()) / context_.identifier / "webview").string();
    manager.reset(webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                  cache.c_str(), nullptr));
  } else {
    log_failure("[shell] app_data_dir: {}; browser storage lasts only this run", data_dir.error());
    manager.reset(webkit_website_data_manager_new_ephemeral());
  }
  web_context_.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
  // Automation is allowed while the context is built, before any window or web view exists.
  if (automation_) allow_automation();
  webkit_web_context_set_cache_model(web_context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

// WebKitWebDriver drives the program when it starts it with NEMBA_WEBDRIVER=1:
// a session gets the main window's web view.
void GtkShell::allow_automation() {
  webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
  g_signal_connect(web_context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  std::unique_ptr<WebKitApplicationInfo, Releaser<webkit_application_info_unref>> info(
      webkit_application_info_new());
  webkit_application_info_set_name(info.get(), shell->context_.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Missing parts stay 0: "1.4" gives 1.4.0, and "1.4.2-beta" gives 1.4.2.
  std::sscanf(shell->context_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info.get(), guint64(major), guint64(minor), guint64(micro));
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), shell);
}

WebKitWebView* GtkShell::on_automation_web_view(WebKitAutomationSession*, gpointer self) {
  // A session only ever gets the live window labelled "main", or nullptr when there is none.
  auto main = static_cast<GtkShell*>(self)->find_window("main");
  return main ? main->web_view() : nullptr;
}

Result<std::shared_ptr<ShellWindow>> GtkShell::create_window(const WindowOptions& options) {
  if (!valid_label(options.label)) return fail(fmt::format("invalid window label `{}`", options.label));
  // find_window skips dead windows, so a label whose window is dead but not yet erased can be
  // reused.
  if (find_window(options.label))
    return fail(fmt::format("a window with label `{}` already exists", options.label));
  auto window = std::make_shared<ShellWindow>(*this, options);
  gtk_application_add_window(application_.get(), window->gtk_window());
  windows_.push_back(window);
  // The program may still move the window before it is shown: a window
  // manager places a window where it is when it is mapped.
  WindowEvent created{WindowEventKind::created};
  // The created event fires before open, while the window is still unmapped.
  if (hooks().window_event) hooks().window_event(*this, *window, created);
  window->open(options);
  return window;
}

std::shared_ptr<ShellWindow> GtkShell::find_window(std::string_view label) const {
  for (const auto& w : windows_) {
    if (w->label() == label && w->alive()) return w;
  }
  return nullptr;
}

std::shared_ptr<ShellWindow> GtkShell::window_of(WebKitWebView* view) const {
  for (const auto& w : windows_) {
    if (w->alive() && w->web_view() == view) return w;
  }
  return nullptr;
}

std::vector<std::string> GtkShell::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& w : windows_) {
    if (w->alive()) labels.push_back(w->label());
  }
  return labels;
}

void GtkShell::window_destroyed(const std::string& label) {
  // Freed from an idle so that no signal handler of the window still runs.
  auto found = std::find_if(windows_.begin(), windows_.end(),
                            [&](const auto& w) { return w->label() == label && !w->alive(); });
  // Only a dead window with this label is removed; a live one with the same label is left.
  if (found == windows_.end()) return;
  // The heap copy keeps the window alive until the idle callback, even after it leaves windows_.
  // The listened set is rebuilt because this window's events are gone.
  auto* keep = new std::shared_ptr<ShellWindow>(*found);
  windows_.erase(found);
  listeners_changed();
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        delete static_cast<std::shared_ptr<ShellWindow>*>(data);
        return G_SOURCE_REMOVE;
      },
      keep, nullptr);
}

std::shared_ptr<WindowHandle> GtkShell::window(std::string_view label) { return find_window(label); }

void GtkShell::deliver(const std::string& event, const Json& payload, const std::string& target) {
  // The script is built once for every window. The ASCII-only dump keeps the payload plain ASCII
  // inside it.
  std::string script = dispatch_script(event, payload.dump(-1, ' ', true, Json::error_handler_t::replace));
  // Iterating a copy keeps the loop valid if windows_ changes while scripts are evaluated. An
  // empty target means every window.
  for (const auto& w : std::vector(windows_)) {
    if (!w->alive() || (!target.empty() && w->label() != target)) continue;
    if (w->listens_for(event)) w->evaluate(script);
  }
}

void GtkShell::emit(std::string_view event, const Json& payload) {
  // No copy of the payload and no turn of the main loop for an event no window takes.
  if (!listens(event)) return;
  // The event and payload are copied into the task because it runs later on the main loop.
  run_on_main([this, event = std::string(event), payload] { deliver(event, payload, ""); });
}

bool GtkShell::listens(std::string_view event) {
  std::unique_lock lock(listened_mutex_, std::try_to_lock);
  // While the set is being swapped, the answer errs toward true. deliver still checks each window,
  // so an extra post only costs a loop turn.
  if (!lock.owns_lock()) return true;
  return listened_.contains(event);
}

void GtkShell::listeners_changed() {
  std::set<std::string, std::less<>> all;
  for (const auto& w : windows_) all.insert(w->listened_events().begin(), w->listened_events().end());
  // The set is built before the lock and swapped under it. The old set is destroyed after the lock
  // is released, so the mutex is held only for the swap.
  std::lock_guard lock(listened_mutex_);
  listened_.swap(all);
}

Result<std::filesystem::path> GtkShell::app_data_dir() { return resolve_app_data_dir(context_.identifier); }

void GtkShell::run_on_main(std::function<void()> task) {
  // The task is boxed for invoke_on_main, and the destroy function frees the box.
  auto* boxed = new std::function<void()>(std::move(task));
  invoke_on_main(
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// On a thread of its own: writing the icons and the desktop entry and running
// xdg-mime take longer than the rest of the start-up's work on the main loop,
// which serves the first page. Its outcome is not waited for.
Result<void> GtkShell::register_deep_link_schemes() {
  // A thread that finished but was not joined is still joinable, so every later call is refused
  // until shut_down joins it.
  if (scheme_registration_.joinable()) return fail("the schemes are being registered already");
  // Everything the thread needs is captured by value, so it reads nothing from the shell.
  auto work = [schemes = deep_link_schemes(context_.plugins), identifier = context_.identifier,
               executable = executable_] {
    name_this_thread("nemba-schemes");
    // The entry names the icon by the identifier; the icon goes in first.
    if (auto data_home = resolve_data_home()) {
      auto icons = install_theme_icons(data_home.value() / "icons", identifier, config::app_icons());
      if (!icons) log_failure("[shell] application icon: {}", icons.error());
    }
    (void)register_schemes(schemes, identifier, executable);
  };
  // std::thread throws system_error when no thread can be started.
  try {
    scheme_registration_ = std::thread(std::move(work));
  } catch (const std::system_error& e) {
    return fail(fmt::format("cannot start the scheme registration: {}", e.what()));
  }
  return {};
}

void GtkShell::exit(int code) {
  // Posted so the code, the exit_requested event and the quit happen on the main loop in that
  // order. This makes exit callable from any thread and from the signal handler.
  run_on_main([this, code] {
    exit_code_ = code;
    if (builder_.hooks.run_event) builder_.hooks.run_event(*this, RunEventKind::exit_requested);
    if (application_) g_application_quit(G_APPLICATION(application_.get()));
  });
}

void GtkShell::restart() {
  // The flag's task is queued ahead of exit's, so restart_ is set before the quit ends
  // g_application_run.
  run_on_main([this] { restart_ = true; });
  exit(0);
}

void GtkShell::shut_down() {
  // The registration thread is joined first. Windows are then cleared before the tray, web context
  // and application go. A second call finds everything already empty.
  if (scheme_registration_.joinable()) scheme_registration_.join();
  windows_.clear();
  destroy_tray();
  web_context_.reset();
  application_.reset();
  if (notify_is_initted()) notify_uninit();
}

}  // namespace nemba::shell
