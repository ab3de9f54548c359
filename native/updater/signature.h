#pragma once
// Release signatures in the minisign layout, checked with libsodium.
//
// Public-key file: "untrusted comment: …" then Base64 of "Ed" + key id (8
// bytes) + Ed25519 public key (32 bytes). The build setting holds the Base64 of
// that whole file's text.
//
// Signature file: "untrusted comment: …", Base64 of algorithm ("Ed": the
// archive itself is signed; "ED": its BLAKE2b-512 hash is) + key id + the
// 64-byte signature, "trusted comment: …", and Base64 of the 64-byte global
// signature over the signature and the trusted comment's text. The manifest
// carries the Base64 of that file's text.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace nemba::updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// From the Base64 of the public-key file's text.
Result<PublicKey> parse_public_key(std::string_view base64_file);

// Checks the archive against the signature (Base64 of the signature file's
// text): the key id, the archive's signature and the trusted comment's.
// Answers the trusted comment's text.
Result<std::string> verify_signature(std::span<const std::uint8_t> archive, std::string_view base64_signature,
                                     const PublicKey& key);

// The value of the "version:" field of a trusted comment (fields are separated
// by tabs or spaces); empty when it names none.
std::string trusted_comment_version(std::string_view comment);

// Lower-case hex of a key id, as the messages show it.
std::string key_id_text(std::span<const std::uint8_t, 8> key_id);

}  // namespace nemba::updater
