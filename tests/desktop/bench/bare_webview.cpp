// A bare WebKitGTK window for the start benchmark: one window with one web
// view showing a built web page from a folder at the address the program
// uses (nemba-app://localhost/), with nothing else around it: no
// application object, no tray, no commands, no bridge.
//   nemba_bare_webview DIST DATA [--page-script FILE] [--start-script FILE]
// DIST is the web build; DATA holds the web view's storage and cache. The
// page script is evaluated when a page has loaded, as the program evaluates
// NEMBA_SHELL_TEST_SCRIPT; the start script runs at the start of every
// page. Console messages go to standard output, and every request served is
// logged there as "served <Unix time in ms> <path>". Like the program's, the
// web view keeps full speed while hidden (no timer throttling).
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* dist = nullptr;
char* page_script = nullptr;

const char* mime_type(const char* path) {
  static const char* const types[][2] = {
      {".html", "text/html"},    {".js", "text/javascript"}, {".css", "text/css"},
      {".svg", "image/svg+xml"}, {".png", "image/png"},      {".json", "application/json"},
      {".woff2", "font/woff2"},
  };
  const char* dot = strrchr(path, '.');
  for (std::size_t i = 0; dot != nullptr && i < G_N_ELEMENTS(types); ++i) {
    if (strcmp(dot, types[i][0]) == 0) return types[i][1];
  }
  return "application/octet-stream";
}

// As the program serves its embedded build: a path without an extension is the page.
void on_request(WebKitURISchemeRequest* request, gpointer /*unused*/) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* name = strrchr(path, '/');
  gboolean page = strcmp(path, "/") == 0 || (name != nullptr && strchr(name, '.') == nullptr);
  char* file = g_build_filename(dist, page ? "index.html" : path, nullptr);
  printf("served %.1f %s\n", static_cast<double>(g_get_real_time()) / 1000.0, path);
  fflush(stdout);
  char* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (strstr(path, "..") != nullptr || !g_file_get_contents(file, &contents, &length, &error)) {
    if (error == nullptr) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(file);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, static_cast<gssize>(length), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), mime_type(file));
  g_object_unref(stream);
  g_free(file);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer /*unused*/) {
  if (event != WEBKIT_LOAD_FINISHED || page_script == nullptr) return;
  webkit_web_view_evaluate_javascript(view, page_script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void switch_off_throttling(WebKitSettings* settings) {
  static const char* const off[] = {"HiddenPageDOMTimerThrottling", "DOMTimersThrottling",
                                    "HiddenPageCSSAnimationSuspension"};
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    for (const char* name : off) {
      if (g_strcmp0(webkit_feature_get_identifier(feature), name) == 0) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
      }
    }
  }
  webkit_feature_list_unref(features);
}

gboolean on_end_signal(gpointer /*unused*/) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

char* read_file_or_exit(const char* path) {
  char* text = nullptr;
  GError* error = nullptr;
  if (!g_file_get_contents(path, &text, nullptr, &error)) {
    fprintf(stderr, "cannot read %s: %s\n", path, error->message);
    std::exit(2);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s DIST DATA [--page-script FILE] [--start-script FILE]\n", argv[0]);
    return 2;
  }
  dist = argv[1];
  const char* data = argv[2];
  char* start_script = nullptr;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--page-script") == 0) page_script = read_file_or_exit(argv[i + 1]);
    if (strcmp(argv[i], "--start-script") == 0) start_script = read_file_or_exit(argv[i + 1]);
  }
  gtk_init(&argc, &argv);

  char* storage = g_build_filename(data, "webview", nullptr);
  char* cache = g_build_filename(data, "cache", nullptr);
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", storage, "base-cache-directory", cache, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, "nemba-app", on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "nemba-app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "nemba-app");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (start_script != nullptr) {
    WebKitUserScript* script =
        webkit_user_script_new(start_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  switch_off_throttling(settings);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, "settings", settings, nullptr));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

  // The size the program's main window has on the benchmark's screen.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 450, 820);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(SIGTERM, on_end_signal, nullptr);
  g_unix_signal_add(SIGINT, on_end_signal, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "nemba-app://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();

  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  g_object_unref(manager);
  g_free(storage);
  g_free(cache);
  g_free(start_script);
  g_free(page_script);
  return 0;
}
