#pragma once
// Releases made in tests: a throw-away signing key, minisign-layout signature
// files and gzip-compressed tar archives, including malformed ones.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nemba::updater::testing {

using Bytes = std::vector<std::uint8_t>;

struct TestKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> secret_key{};
  // Base64 of the public-key file's text, as the build setting holds it.
  std::string public_key_setting() const;
};

TestKey make_test_key();

// Base64 of a signature file's text, as the manifest carries it. With
// `prehashed`, the archive's BLAKE2b-512 hash is signed ("ED"), else the
// archive itself ("Ed").
std::string sign(const TestKey& key, const Bytes& archive, std::string_view trusted_comment,
                 bool prehashed = true);

struct TarMember {
  std::string name;
  char type = '0';  // '0' file, '2' symbolic link, '1' hard link, '5' folder
  Bytes contents;
  std::string link_target;
};

Bytes tar_gz(const std::vector<TarMember>& members);
// A valid gzip tar of one regular file of `size` zero bytes followed, after
// the end marker, by `tail` more zero bytes; built without ever holding the
// unpacked bytes, so a gigabyte of zeros is a megabyte archive made at once.
Bytes tar_gz_of_zeros(const std::string& name, std::uint64_t size, std::uint64_t tail = 0);
Bytes bytes_of(std::string_view text);

}  // namespace nemba::updater::testing
