#pragma once
// Pure rules of the embedded content: which asset a path names, the content
// security policy of the served pages, and what counts as local content.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nemba::shell {

inline constexpr std::string_view content_origin = "nemba-app://localhost";

// True for an address on nemba-app://localhost.
bool is_local_url(std::string_view url);

// The asset path a request path asks for: the query and fragment dropped, and
// a last segment without an extension falling back to "/index.html".
std::string asset_path_for(std::string_view request_path, bool exists);

// True when the last path segment carries no extension ("/notes/12").
bool is_extensionless(std::string_view path);

// "scheme://host[:port]" of an http(s) address; empty for anything else.
std::string url_origin(std::string_view url);

// The backend sources the page may connect to: the run-time setting when
// given (its origin and the matching WebSocket origin), else any loopback
// port; plus the backend the web build was made for.
std::vector<std::string> backend_sources(std::optional<std::string> runtime_backend,
                                         std::string_view build_backend);

// Scripts from the page's own origin only; connections to the page's origin
// and the backend sources.
std::string content_security_policy(const std::vector<std::string>& backend);

}  // namespace nemba::shell
