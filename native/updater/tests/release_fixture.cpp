#include "release_fixture.h"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include "base64.h"

namespace nemba::updater::testing {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string TestKey::public_key_setting() const {
  Bytes raw = {'E', 'd'};
  raw.insert(raw.end(), key_id.begin(), key_id.end());
  raw.insert(raw.end(), public_key.begin(), public_key.end());
  std::string file = "untrusted comment: minisign public key " + base64_encode(raw).substr(0, 8) + "\n" +
                     base64_encode(raw) + "\n";
  return base64_encode(bytes_of(file));
}

TestKey make_test_key() {
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  TestKey key;
  crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
  randombytes_buf(key.key_id.data(), key.key_id.size());
  return key;
}

std::string sign(const TestKey& key, const Bytes& archive, std::string_view trusted_comment, bool prehashed) {
  std::array<std::uint8_t, 64> signature{};
  if (prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), archive.data(), archive.size(), nullptr, 0);
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), key.secret_key.data());
  } else {
    crypto_sign_detached(signature.data(), nullptr, archive.data(), archive.size(), key.secret_key.data());
  }
  Bytes line = {'E', prehashed ? std::uint8_t{'D'} : std::uint8_t{'d'}};
  line.insert(line.end(), key.key_id.begin(), key.key_id.end());
  line.insert(line.end(), signature.begin(), signature.end());

  Bytes covered(signature.begin(), signature.end());
  covered.insert(covered.end(), trusted_comment.begin(), trusted_comment.end());
  std::array<std::uint8_t, 64> global{};
  crypto_sign_detached(global.data(), nullptr, covered.data(), covered.size(), key.secret_key.data());

  std::string file =
      fmt::format("untrusted comment: signature from a test key\n{}\ntrusted comment: {}\n{}\n",
                  base64_encode(line), trusted_comment, base64_encode(global));
  return base64_encode(bytes_of(file));
}

namespace {

void put_octal(std::uint8_t* field, std::size_t length, std::uint64_t value) {
  std::string text = fmt::format("{:0{}o}", value, length - 1);
  std::memcpy(field, text.data(), length - 1);
}

Bytes gzip(const Bytes& plain) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, plain.size()) + 64);
  stream.next_in = const_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

Bytes tar_gz(const std::vector<TarMember>& members) {
  Bytes tar;
  for (const TarMember& m : members) {
    std::array<std::uint8_t, 512> header{};
    std::memcpy(header.data(), m.name.data(), std::min<std::size_t>(m.name.size(), 100));
    put_octal(header.data() + 100, 8, 0755);
    put_octal(header.data() + 108, 8, 0);
    put_octal(header.data() + 116, 8, 0);
    put_octal(header.data() + 124, 12, m.contents.size());
    put_octal(header.data() + 136, 12, 0);
    header[156] = static_cast<std::uint8_t>(m.type);
    std::memcpy(header.data() + 157, m.link_target.data(), std::min<std::size_t>(m.link_target.size(), 100));
    std::memcpy(header.data() + 257,
                "ustar\0"
                "00",
                8);
    std::memset(header.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (std::uint8_t b : header) sum += b;
    std::string checksum = fmt::format("{:06o}", sum);
    std::memcpy(header.data() + 148, checksum.data(), 6);
    header[154] = '\0';
    tar.insert(tar.end(), header.begin(), header.end());
    tar.insert(tar.end(), m.contents.begin(), m.contents.end());
    tar.resize((tar.size() + 511) / 512 * 512, 0);
  }
  tar.resize(tar.size() + 1024, 0);
  return gzip(tar);
}

}  // namespace nemba::updater::testing
