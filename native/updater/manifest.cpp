/*
 * Turns the release manifest's JSON text into a Manifest for one platform key. The top-level
 * version must parse, and the platform's entry must carry non-empty url and signature strings.
 * notes and pub_date are kept only when they are strings. Each refusal is a Result failure whose
 * message names the missing key, with " for <platform>" appended for the entry's fields. Nothing
 * is thrown, since the JSON is parsed with exceptions turned off.
 */
#include "updater/manifest.h"

#include <fmt/format.h>

#include "lib/json.h"

namespace nemba::updater {

// Chosen at compile time from the target architecture. Any other architecture yields
// "linux-unknown", which parse_manifest looks up like any other key.
std::string_view platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

namespace {

// A missing key, a non-string value and an empty string all give the same "has no" message.
// `where` is appended verbatim, so callers pass it with its leading space, as " for p".
Result<std::string> required_text(const Json& object, const char* key, std::string_view where) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
    return fail(fmt::format("The update manifest has no \"{}\"{}", key, where));
  }
  return found->get<std::string>();
}

// Unlike required_text, this keeps an empty string and treats a non-string value as absent rather
// than as an error.
std::optional<std::string> optional_text(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view text, std::string_view platform) {
  // With the third argument false, malformed text becomes a discarded value instead of an
  // exception, and the next check turns that into a failure.
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return fail("The update manifest is not a JSON object");
  auto version = required_text(root, "version", "");
  if (!version) return fail(version.error());
  auto parsed = parse_version(version.value());
  if (!parsed)
    return fail(fmt::format("The update manifest names a malformed version \"{}\"", version.value()));

  auto platforms = root.find("platforms");
  if (platforms == root.end() || !platforms->is_object())
    return fail("The update manifest has no \"platforms\"");
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end() || !entry->is_object()) {
    return fail(fmt::format("The update manifest has no build for {}", platform));
  }
  // Built once and shared by both entry fields, so their messages read, for example, "no \"url\"
  // for p".
  const std::string where = fmt::format(" for {}", platform);
  auto url = required_text(*entry, "url", where);
  if (!url) return fail(url.error());
  auto signature = required_text(*entry, "signature", where);
  if (!signature) return fail(signature.error());

  Manifest manifest;
  manifest.version = std::move(version.value());
  manifest.parsed_version = std::move(parsed.value());
  manifest.notes = optional_text(root, "notes");
  manifest.date = optional_text(root, "pub_date");
  manifest.url = std::move(url.value());
  manifest.signature = std::move(signature.value());
  return manifest;
}

}  // namespace nemba::updater
