/*
 * Parses minisign public-key and signature files, each delivered as Base64 of its text, and checks
 * signatures with libsodium. Both parsers drop whitespace, decode the outer Base64, split the text
 * into non-empty lines, then decode the inner lines into fixed-size binary fields.
 * verify_signature checks, in order, the algorithm tag, the key id, the Ed25519 signature over the
 * archive or its BLAKE2b-512 hash, and the global signature over that signature plus the trusted
 * comment. Only after all four pass does it return the trusted comment, which
 * trusted_comment_version then reads.
 */
#include "updater/signature.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "lib/base64.h"

namespace nemba::updater {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// The function-local static runs sodium_init once per process. A failed start is remembered, so
// later calls fail too without retrying.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::string> decode_text(std::string_view base64) {
  // The Base64 of a file may arrive with line breaks or spaces around it.
  std::string compact;
  for (char c : base64) {
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') compact.push_back(c);
  }
  // Stripping first means Base64 wrapped over several lines decodes as one run.
  auto bytes = base64_decode(compact);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// Empty lines, including those left by CRLF endings or a trailing newline, are dropped. The line
// counts the parsers require therefore count only lines with text; for example, "a\r\n\r\nb\n"
// gives {"a", "b"}.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

// The loop walks the bytes from last to first, so id bytes 01 02 … 08 print as "0807060504030201".
std::string key_id_text(std::span<const std::uint8_t, 8> key_id) {
  // minisign shows the id as a little-endian 64-bit number.
  std::string text;
  for (std::size_t i = key_id.size(); i-- > 0;) text += fmt::format("{:02X}", key_id[i]);
  return text;
}

Result<PublicKey> parse_public_key(std::string_view base64_file) {
  auto text = decode_text(base64_file);
  if (!text) return fail("The update signing key is not Base64 text");
  auto lines = lines_of(*text);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) {
    return fail("The update signing key is not a public-key file");
  }
  // 42 bytes are the two-byte "Ed" tag, the 8-byte key id at offset 2 and the 32-byte key at
  // offset 10, which the copies below take.
  auto bytes = base64_decode(lines[1]);
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return fail("The update signing key is not an Ed25519 public key");
  }
  PublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

Result<std::string> verify_signature(std::span<const std::uint8_t> archive, std::string_view base64_signature,
                                     const PublicKey& key) {
  // Checked before any parsing, so a library that could not start is reported as such rather than
  // as a bad file.
  if (!sodium_ready()) return fail("The signature library could not start");
  auto text = decode_text(base64_signature);
  if (!text) return fail("The update's signature is not Base64 text");
  auto lines = lines_of(*text);
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix)) {
    return fail("The update's signature is not a signature file");
  }
  auto signature = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // 74 bytes are the 2-byte algorithm tag, the 8-byte key id and the 64-byte signature. The global
  // signature line must decode to exactly crypto_sign_BYTES, which is 64.
  if (!signature || signature->size() != 74 || !global || global->size() != crypto_sign_BYTES) {
    return fail("The update's signature is not a signature file");
  }
  const std::uint8_t* algorithm = signature->data();
  // "ED" means the archive's BLAKE2b-512 hash was signed, and "Ed" means the archive itself was.
  // Any other tag is refused.
  const bool prehashed = algorithm[0] == 'E' && algorithm[1] == 'D';
  if (!prehashed && !(algorithm[0] == 'E' && algorithm[1] == 'd')) {
    return fail("The update's signature uses an unknown algorithm");
  }
  std::span<const std::uint8_t, 8> signed_id(signature->data() + 2, 8);
  // The id is compared before any cryptography, so a release from another key gets a message
  // naming both ids. A matching id alone proves nothing, since ids can be copied; the signature
  // checks below decide.
  if (!std::equal(signed_id.begin(), signed_id.end(), key.key_id.begin())) {
    return fail(fmt::format("The update was signed with another key (key id {}, expected {})",
                            key_id_text(signed_id), key_id_text(key.key_id)));
  }
  const std::uint8_t* detached = signature->data() + 10;

  int archive_check = 0;
  if (prehashed) {
    // crypto_generichash with its maximum output length of 64 bytes and no key is BLAKE2b-512, the
    // hash the "ED" tag names.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), archive.data(), archive.size(), nullptr, 0);
    archive_check = crypto_sign_verify_detached(detached, digest.data(), digest.size(), key.key.data());
  } else {
    archive_check = crypto_sign_verify_detached(detached, archive.data(), archive.size(), key.key.data());
  }
  if (archive_check != 0) return fail("The update archive does not match its signature");

  // trusted_prefix includes its trailing space, so the comment text starts just after it. That
  // text is exactly what the global signature covers.
  std::string_view comment = lines[2].substr(trusted_prefix.size());
  // The global signature covers the 64 detached signature bytes followed by the comment. Changing
  // the comment, or pairing it with another archive signature, makes this check fail.
  std::vector<std::uint8_t> covered(detached, detached + crypto_sign_BYTES);
  covered.insert(covered.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), covered.data(), covered.size(), key.key.data()) != 0) {
    return fail("The update's trusted comment does not match its signature");
  }
  return std::string(comment);
}

// Splits on tabs and spaces and returns the rest of the first token that starts with "version:".
// For example, "timestamp:1\tversion:0.1.9" gives "0.1.9". A bare "version:" gives an empty
// string, the same answer as no field at all.
std::string trusted_comment_version(std::string_view comment) {
  constexpr std::string_view field = "version:";
  std::size_t start = 0;
  // The <= lets a final empty token be examined. After the last token, start becomes size() + 1
  // and the loop ends; for an empty comment, one empty token is looked at.
  while (start <= comment.size()) {
    std::size_t end = comment.find_first_of("\t ", start);
    if (end == std::string_view::npos) end = comment.size();
    std::string_view token = comment.substr(start, end - start);
    if (token.starts_with(field)) return std::string(token.substr(field.size()));
    start = end + 1;
  }
  return {};
}

}  // namespace nemba::updater
