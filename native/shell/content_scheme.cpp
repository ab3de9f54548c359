// The nemba-app:// scheme: serves the embedded web build and carries the
// page's command calls (POST /__ipc/<command>).
#include <atomic>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "lib/command_router.h"
#include "lib/gobject_ref.h"
#include "lib/json_text.h"
#include "lib/log.h"
#include "shell/answer_stream.h"
#include "shell/brotli_decode.h"
#include "shell/content_policy.h"
#include "shell/gtk_shell.h"
#include "shell/main_loop.h"

namespace nemba::shell {

namespace {

// Paths starting with this prefix are command calls. The rest of the path is the URL-escaped
// command name, so "/__ipc/greet" calls "greet".
constexpr std::string_view ipc_prefix = "/__ipc/";

// Finishes the request with one response built from a stream of known length. The type is set both
// as the response's content type and as a Content-Type header. Cache-Control no-store keeps
// neither assets nor answers in a cache, and any extra headers follow. A request must reach this
// exactly once.
void respond_with(WebKitURISchemeRequest* request, int status, const char* content_type, GInputStream* body,
                  gint64 length, std::initializer_list<std::pair<const char*, std::string>> headers) {
  GObjectRef<GInputStream> stream(body);
  GObjectRef<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), guint(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(soup_headers, "Content-Type", content_type);
  soup_message_headers_append(soup_headers, "Cache-Control", "no-store");
  for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name, value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The length is read before the string is moved into the stream, because after the move
// body.size() no longer describes the data.
void respond(WebKitURISchemeRequest* request, int status, const char* content_type, std::string body,
             std::initializer_list<std::pair<const char*, std::string>> headers) {
  auto length = gint64(body.size());
  respond_with(request, status, content_type, answer_stream_new(std::move(body)), length, headers);
}

// Maps a command's outcome onto HTTP. A failure becomes a 400 with its error text. RawBytes become
// a 200 octet-stream marked "bytes". Anything else must hold Json and is sent marked "json", so
// the receiver can tell the two success kinds apart by X-Nemba-Answer.
void finish_answer(WebKitURISchemeRequest* request, CommandAnswer answer) {
  if (!answer.ok()) {
    respond(request, 400, "text/plain; charset=utf-8", answer.error(), {});
    return;
  }
  if (auto* raw = std::get_if<RawBytes>(&answer.value())) {
    auto length = gint64(raw->bytes.size());
    respond_with(request, 200, "application/octet-stream", answer_stream_new(std::move(raw->bytes)), length,
                 {{"X-Nemba-Answer", "bytes"}});
    return;
  }
  const Json& json = std::get<Json>(answer.value());
  // The dump has no indentation, keeps non-ASCII as UTF-8, and replaces invalid UTF-8 instead of
  // throwing, so serialising can never abort an answer.
  respond(request, 200, "application/json", json.dump(-1, ' ', false, Json::error_handler_t::replace),
          {{"X-Nemba-Answer", "json"}});
}

// One call waiting for its answer. The request is finished exactly once, on
// the main loop; a call dropped without an answer is finished with an error.
class PendingCall {
 public:
  // The request is referenced through add_ref, so it stays usable after on_request returns while
  // the command runs elsewhere.
  PendingCall(WebKitURISchemeRequest* request, std::string name)
      : request_(add_ref(request)), name_(std::move(name)) {}
  // Runs when the last holder of the shared PendingCall lets go. If nothing answered, the page
  // gets "Command <name> ended without an answer" rather than a request that never finishes.
  ~PendingCall() {
    if (!answered_.exchange(true)) {
      hand_over(fail(fmt::format("Command {} ended without an answer", name_)));
    }
  }
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;

  void answer(CommandAnswer answer) {
    // exchange makes answer and the destructor agree across threads: only the first to flip
    // answered_ delivers, and any later answer is dropped.
    if (answered_.exchange(true)) return;
    hand_over(std::move(answer));
  }

 private:
  struct Delivery {
    GObjectRef<WebKitURISchemeRequest> request;
    CommandAnswer answer;
  };
  // The request reference and the answer move into a heap Delivery. The first lambda finishes the
  // request on the main loop, and the second is the destroy function that frees the Delivery.
  // request_ is left empty, but answered_ prevents a second hand_over.
  void hand_over(CommandAnswer answer) {
    auto* delivery = new Delivery{std::move(request_), std::move(answer)};
    invoke_on_main(
        [](gpointer data) -> gboolean {
          auto* d = static_cast<Delivery*>(data);
          finish_answer(d->request.get(), std::move(d->answer));
          return G_SOURCE_REMOVE;
        },
        delivery, [](gpointer data) { delete static_cast<Delivery*>(data); });
  }

  GObjectRef<WebKitURISchemeRequest> request_;
  std::string name_;
  std::atomic<bool> answered_{false};
};

// Gives "" both when the request carries no headers and when this header is absent, so missing and
// empty values look the same.
std::string header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr) return {};
  const char* value = soup_message_headers_get_one(headers, name);
  return value != nullptr ? value : "";
}

// Reads the body synchronously, 64 KiB at a time, until end of stream. No body stream gives an
// empty string. A read error becomes a failure carrying GLib's message, and the error owner frees
// it on every pass.
Result<std::string> read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GObjectRef<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return body;
  char buffer[65536];
  for (;;) {
    GError* raw_error = nullptr;
    gssize n = g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, &raw_error);
    GErrorOwner error(raw_error);
    if (n < 0)
      return fail(fmt::format("reading the request body failed: {}", error ? error->message : "unknown"));
    if (n == 0) break;
    body.append(buffer, std::size_t(n));
  }
  return body;
}

// The call's payload: raw bytes, or JSON with the keys its text repeated.
Result<void> read_payload(WebKitURISchemeRequest* request, CommandCall& call) {
  auto body = read_body(request);
  if (!body) return fail(body.error());
  std::string type = header(request, "Content-Type");
  // Only an octet-stream Content-Type makes the payload raw bytes. Any other or missing type is
  // parsed as JSON.
  if (type.starts_with("application/octet-stream")) {
    call.payload = RawBytes{std::vector<std::uint8_t>(body.value().begin(), body.value().end())};
    return {};
  }
  // An empty JSON body keeps the Json::object() handle_call put there, so a call without arguments
  // sees {}.
  if (body.value().empty()) return {};
  auto parsed = parse_json_text(body.value());
  if (!parsed) return fail("the command's arguments are not valid JSON");
  call.payload = std::move(parsed->value);
  // Keys that appeared twice in the text are passed on, since the parsed object alone keeps only
  // one of them.
  call.repeated_keys = std::move(parsed->repeated_keys);
  return {};
}

void handle_call(GtkShell& shell, WebKitURISchemeRequest* request, std::string_view encoded_name) {
  // A name that cannot be unescaped becomes empty and is refused by the check below.
  GTextOwner decoded(g_uri_unescape_string(std::string(encoded_name).c_str(), nullptr));
  std::string name = decoded ? decoded.get() : "";
  // Every copy of resolve, including any the command handler keeps, points at the same
  // PendingCall. Each early return still answers through it.
  auto pending = std::make_shared<PendingCall>(request, name);
  auto resolve = [pending](CommandAnswer answer) { pending->answer(std::move(answer)); };

  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto window = view != nullptr ? shell.window_of(view) : nullptr;
  const char* page = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  bool local = page != nullptr && is_local_url(page);
  std::string origin = header(request, "Origin");
  bool same_origin = origin.empty() || origin == content_origin;
  if (window == nullptr || !local || !same_origin || name.empty()) {
    resolve(fail(config::acl_refusal(name)));
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // The method is checked after the origin checks, so a request failing those gets the refusal,
  // not this message.
  if (method == nullptr || std::strcmp(method, "POST") != 0) {
    resolve(fail("commands are called with POST"));
    return;
  }
  // The payload starts as an empty object, and read_payload replaces it only when the body has
  // content.
  CommandCall call{name, Json::object(), window->label(), resolve};
  if (auto read = read_payload(request, call); !read) {
    resolve(fail(read.error()));
    return;
  }
  // "plugin:" names must pass the ACL for this window and are first offered to the shell's own
  // commands. When dispatch_shell_command does not take one, it falls through to the program's
  // handler like any other name.
  if (name.starts_with("plugin:")) {
    if (!config::acl_allows(shell.context(), name, call.window_label, local)) {
      resolve(fail(config::acl_refusal(name)));
      return;
    }
    if (dispatch_shell_command(shell, call)) return;
  }
  // The call, and with it resolve, is moved into the handler, which may answer later from any
  // thread. A missing handler, or one returning false, ends the call with command_not_found.
  bool handled = shell.hooks().command_handler && shell.hooks().command_handler(shell, std::move(call));
  if (!handled) resolve(fail(command_not_found(name)));
}

void serve_asset(GtkShell& shell, WebKitURISchemeRequest* request, std::string_view request_path) {
  // The path is first looked up as requested, then with the fallback. "/notes/12" therefore serves
  // /index.html, while a missing "/app.js" stays a 404.
  std::string path = asset_path_for(request_path, true);
  const config::EmbeddedAsset* asset = config::find_asset(shell.context().assets, path);
  if (asset == nullptr) {
    path = asset_path_for(request_path, false);
    asset = config::find_asset(shell.context().assets, path);
  }
  if (asset == nullptr) {
    // The message names the last path tried; for a missing extensionless route it reads
    // "/index.html not found".
    respond(request, 404, "text/plain; charset=utf-8", fmt::format("{} not found", path), {});
    return;
  }
  // Assets are stored Brotli-compressed and decoded on every request. A corrupt one is logged and
  // answered with a 500 carrying the decoder's error.
  auto content = brotli_decompress(asset->brotli);
  if (!content) {
    log_failure("[shell] embedded {}: {}", path, content.error());
    respond(request, 500, "text/plain; charset=utf-8", content.error(), {});
    return;
  }
  // With nosniff the browser does not guess another type, so an asset without a MIME type arrives
  // as opaque bytes.
  std::string type(asset->mime_type.empty() ? "application/octet-stream" : asset->mime_type);
  respond(
      request, 200, type.c_str(), std::move(content.value()),
      {{"Content-Security-Policy", shell.content_security_policy()}, {"X-Content-Type-Options", "nosniff"}});
}

void on_request(WebKitURISchemeRequest* request, gpointer shell_ptr) {
  auto& shell = *static_cast<GtkShell*>(shell_ptr);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // A missing URI or a foreign host on this scheme ends with a GIO not-found error instead of an
  // HTTP response.
  if (uri == nullptr || !is_local_url(uri)) {
    GErrorOwner error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  if (path.starts_with(ipc_prefix)) {
    handle_call(shell, request, path.substr(ipc_prefix.size()));
  } else {
    std::string_view rest = std::string_view(uri).substr(content_origin.size());
    serve_asset(shell, request, rest.empty() ? "/" : rest);
  }
}

}  // namespace

// The handler gets &shell with no destroy function, so the shell must outlive the web context;
// shut_down resets the context first. The scheme is registered as secure and CORS-enabled, so its
// pages count as secure contexts and its requests may use CORS.
void register_content_scheme(GtkShell& shell) {
  WebKitWebContext* context = shell.web_context();
  webkit_web_context_register_uri_scheme(context, "nemba-app", on_request, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "nemba-app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "nemba-app");
}

}  // namespace nemba::shell
