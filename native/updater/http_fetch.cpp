/*
 * Checks an address and downloads a body through libcurl. address_refusal parses the URL with
 * libcurl's parser and allows https, or plain http to a loopback host. fetch repeats that check
 * and then sets up one easy transfer. on_body collects the bytes into a Transfer, enforces the
 * size cap and calls the progress callbacks. After the transfer, the failure cases are mapped to
 * user-facing texts in a fixed order: too large first, then a redirect off HTTPS, then HTTP and
 * other errors.
 */
#include "updater/http_fetch.h"

#include <memory>

#include <fmt/format.h>

#include "updater/curl_functions.h"

namespace nemba::updater {
namespace {

constexpr const char* network_library_missing = "The network library could not start";

struct CurlUrl {
  // The URL handle comes from curl_url and is released in the destructor. Copying is deleted so
  // that it is freed only once.
  explicit CurlUrl(const CurlFunctions& curl) : f(curl), handle(curl.url()) {}
  ~CurlUrl() { f.url_cleanup(handle); }
  CurlUrl(const CurlUrl&) = delete;
  CurlUrl& operator=(const CurlUrl&) = delete;
  std::optional<std::string> part(CURLUPart which) const {
    char* text = nullptr;
    // libcurl allocates the returned text, so it is copied into a std::string and released with
    // curl_free.
    if (f.url_get(handle, which, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string value(text);
    f.free(text);
    return value;
  }
  const CurlFunctions& f;
  CURLU* handle;
};

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  if (!host.starts_with("127.")) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      return false;
  }
  return dots == 3;
}

struct Transfer {
  std::vector<std::uint8_t> body;
  std::size_t max_bytes = 0;
  bool too_large = false;
  bool started = false;
  CURL* curl = nullptr;
  const CurlFunctions* f = nullptr;
  const FetchProgress* progress = nullptr;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // The first body callback is where the headers are known, so the announced length is read once
  // here. libcurl reports -1 when none was sent.
  if (!t.started) {
    t.started = true;
    curl_off_t announced = -1;
    t.f->easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (t.progress->started) {
      t.progress->started(announced >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(announced))
                                         : std::nullopt);
    }
  }
  // Returning a count different from `length` makes libcurl abort the transfer with a write error.
  // That is why `too_large` is checked before the returned code.
  if (t.body.size() + length > t.max_bytes) {
    t.too_large = true;
    return 0;  // stops the transfer
  }
  t.body.insert(t.body.end(), data, data + length);
  if (t.progress->chunk) t.progress->chunk(length);
  return length;
}

std::string https_only(std::string_view url) {
  return fmt::format("Updates are fetched only over HTTPS: {}", url);
}

}  // namespace

std::optional<std::string> address_refusal(std::string_view url) {
  const auto& curl = curl_functions();
  // A missing library is reported as a refusal, so fetch never goes on with an unusable library.
  if (!curl) return fmt::format("{}: {}", network_library_missing, curl.error());
  CurlUrl parsed(curl.value());
  if (curl.value().url_set(parsed.handle, CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return fmt::format("Not a web address: {}", url);
  }
  auto scheme = parsed.part(CURLUPART_SCHEME);
  auto host = parsed.part(CURLUPART_HOST);
  if (!scheme || !host) return fmt::format("Not a web address: {}", url);
  // The scheme is compared as parsed by libcurl rather than as typed in the address.
  if (*scheme == "https") return std::nullopt;
  if (*scheme == "http" && is_loopback_host(*host)) return std::nullopt;
  return https_only(url);
}

Result<std::vector<std::uint8_t>> fetch(std::string_view url, std::size_t max_bytes,
                                        const FetchProgress& progress) {
  if (auto refusal = address_refusal(url)) return fail(*refusal);
  // address_refusal found the library's functions.
  const CurlFunctions& f = curl_functions().value();
  // The static is set on the first fetch only. A failed global init is kept and refuses every
  // later fetch.
  static const bool initialised = f.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return fail(network_library_missing);

  // The handle is released through curl_easy_cleanup on every return path.
  std::unique_ptr<CURL, void (*)(CURL*)> curl(f.easy_init(), f.easy_cleanup);
  if (!curl) return fail(network_library_missing);
  Transfer transfer;
  transfer.max_bytes = max_bytes;
  transfer.curl = curl.get();
  transfer.f = &f;
  transfer.progress = &progress;
  const std::string address(url);
  char error_text[CURL_ERROR_SIZE] = {};

  f.easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
  // Only the address's own scheme may be used, and http is reachable only because address_refusal
  // allowed it for loopback.
  f.easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, address.starts_with("https:") ? "https" : "http");
  f.easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  f.easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  // Redirects may only use https, so even a loopback http start cannot be redirected to plain
  // http.
  f.easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Without this, libcurl may use signals for its time-outs, which are unsuitable in a
  // multi-threaded program.
  f.easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  f.easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 20L);
  // A stalled transfer ends: less than one byte a second for a minute.
  f.easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  f.easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
  f.easy_setopt(curl.get(), CURLOPT_USERAGENT, "nemba-updater");
  f.easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error_text);
  f.easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_body);
  f.easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  // HTTP answers of 400 and above become CURLE_HTTP_RETURNED_ERROR instead of a successful
  // transfer whose body is an error page.
  f.easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);

  CURLcode code = f.easy_perform(curl.get());
  if (transfer.too_large) return fail(fmt::format("The download from {} is larger than expected", url));
  if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    // The first address passed the check above, so a redirect led elsewhere
    // than HTTPS; the transfer stopped at its address.
    char* target = nullptr;
    f.easy_getinfo(curl.get(), CURLINFO_EFFECTIVE_URL, &target);
    // When the effective address equals the starting one, the refusal was not a redirect, and the
    // general error below reports it.
    if (target != nullptr && address != target) return fail(https_only(target));
  }
  if (code != CURLE_OK) {
    long status = 0;
    f.easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_HTTP_RETURNED_ERROR)
      return fail(fmt::format("The server answered {} for {}", status, url));
    return fail(
        fmt::format("Download of {} failed: {}", url, error_text[0] ? error_text : f.easy_strerror(code)));
  }
  // An empty body never triggers on_body, so `started` is called here with a length of 0 to keep
  // the promise of one call.
  if (!transfer.started && progress.started) progress.started(std::uint64_t{0});
  return std::move(transfer.body);
}

}  // namespace nemba::updater
