/*
 * Decides how the shell treats URLs of its own content. It checks whether a URL lies under the
 * local content origin and which asset a request path maps to, with unknown extensionless paths
 * served /index.html. It also sets which backend origins the content security policy admits.
 * backend_sources builds that list, pairing each http(s) origin with its ws(s) counterpart, and
 * content_security_policy splices it into the img, media and connect directives.
 */
#include "shell/content_policy.h"

#include <algorithm>

#include <fmt/format.h>

namespace nemba::shell {

// The prefix test alone would also accept the origin followed by more host characters. Requiring
// the end, /, ? or # right after it rules that out.
bool is_local_url(std::string_view url) {
  if (!url.starts_with(content_origin)) return false;
  std::string_view rest = url.substr(content_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// Only the last segment counts: "/a.b/c" is extensionless, "/c.js" is not.
bool is_extensionless(std::string_view path) {
  std::string_view last = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  return last.find('.') == std::string_view::npos;
}

// Query and fragment are cut first, so "/?x=1" maps to /index.html. An extensionless path that
// exists keeps its own path.
std::string asset_path_for(std::string_view request_path, bool exists) {
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.empty() || path == "/") return "/index.html";
  if (!exists && is_extensionless(path)) return "/index.html";
  return std::string(path);
}

std::string url_origin(std::string_view url) {
  std::string_view scheme;
  if (url.starts_with("http://")) {
    scheme = "http://";
  } else if (url.starts_with("https://")) {
    scheme = "https://";
  } else {
    return {};
  }
  std::string_view rest = url.substr(scheme.size());
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find_first_of(" ;'\"\\") != std::string_view::npos) return {};
  return fmt::format("{}{}", scheme, authority);
}

namespace {
void add_with_websocket(std::vector<std::string>& out, const std::string& origin) {
  if (origin.empty()) return;
  std::string websocket =
      origin.starts_with("https://") ? "wss://" + origin.substr(8) : "ws://" + origin.substr(7);
  for (const std::string& source : {origin, websocket}) {
    if (std::find(out.begin(), out.end(), source) == out.end()) out.push_back(source);
  }
}
}  // namespace

std::vector<std::string> backend_sources(std::optional<std::string> runtime_backend,
                                         std::string_view build_backend) {
  std::vector<std::string> sources;
  if (runtime_backend && !url_origin(*runtime_backend).empty()) {
    add_with_websocket(sources, url_origin(*runtime_backend));
  } else {
    add_with_websocket(sources, "http://127.0.0.1:*");
  }
  add_with_websocket(sources, url_origin(build_backend));
  return sources;
}

// One space-joined list fills img-src, media-src and connect-src. An empty list leaves only the
// fixed sources.
std::string content_security_policy(const std::vector<std::string>& backend) {
  std::string hosts = fmt::format("{}", fmt::join(backend, " "));
  return fmt::format(
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob: https: {0}; media-src 'self' blob: {0}; font-src 'self' data:; "
      "connect-src 'self' {0}; frame-src 'none'; object-src 'none'; base-uri 'self'; form-action 'self'",
      hosts);
}

}  // namespace nemba::shell
