/*
 * Builds everything a test release needs in process: a libsodium key pair with a random key id,
 * public-key and signature files laid out as signature.cpp parses them, and gzip tar archives
 * assembled byte by byte. tar_gz writes a ustar header per member, pads contents to 512-byte
 * blocks, appends the end marker and gzips the result. tar_gz_of_zeros instead concatenates
 * independently deflated pieces and derives the gzip trailer from combined CRCs. Its output can
 * therefore stand for far more unpacked bytes than it ever holds in memory.
 */
#include "updater/tests/release_fixture.h"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>

#include <fmt/format.h>

#include "lib/base64.h"

namespace nemba::updater::testing {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The first eight Base64 characters only label the untrusted comment. parse_public_key checks just
// the comment's prefix and decodes the second line.
std::string TestKey::public_key_setting() const {
  Bytes raw = {'E', 'd'};
  raw.insert(raw.end(), key_id.begin(), key_id.end());
  raw.insert(raw.end(), public_key.begin(), public_key.end());
  std::string file = "untrusted comment: minisign public key " + base64_encode(raw).substr(0, 8) + "\n" +
                     base64_encode(raw) + "\n";
  return base64_encode(bytes_of(file));
}

TestKey make_test_key() {
  // Throws std::runtime_error when libsodium cannot start, instead of returning a Result.
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  TestKey key;
  crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
  // The key id is random, not derived from the key. Two keys can therefore share an id by plain
  // assignment, as the forged-id test does.
  randombytes_buf(key.key_id.data(), key.key_id.size());
  return key;
}

// Mirrors verify_signature. It makes the detached signature over the archive or its BLAKE2b-512
// hash, then the global signature over that signature followed by the trusted comment.
std::string sign(const TestKey& key, const Bytes& archive, std::string_view trusted_comment, bool prehashed) {
  std::array<std::uint8_t, 64> signature{};
  if (prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), archive.data(), archive.size(), nullptr, 0);
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), key.secret_key.data());
  } else {
    crypto_sign_detached(signature.data(), nullptr, archive.data(), archive.size(), key.secret_key.data());
  }
  // The two-byte tag, 8-byte id and 64-byte signature make the 74 bytes that verify_signature
  // requires.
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

// Writes `length - 1` zero-padded octal digits and leaves the field's last byte as it was, which
// is zero in a fresh header. For example, 0755 in an 8-byte field becomes "0000755".
void put_octal(std::uint8_t* field, std::size_t length, std::uint64_t value) {
  std::string text = fmt::format("{:0{}o}", value, length - 1);
  std::memcpy(field, text.data(), length - 1);
}

// `plain` deflated by a stream of its own, which ends with `flush`.
Bytes deflated(std::span<const std::uint8_t> plain, int level, int window_bits, int flush) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  // deflateBound plus 64 bytes of slack gives room for all the output, so the single deflate call
  // below takes the whole input.
  Bytes out(deflateBound(&stream, plain.size()) + 64);
  stream.next_in = const_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, flush);
  // The stream is new, so total_out is the number of bytes this one call produced.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Window bits of 16 + MAX_WBITS make zlib wrap the deflate data in a gzip header and trailer.
Bytes gzip(const Bytes& plain) { return deflated(plain, Z_BEST_SPEED, 16 + MAX_WBITS, Z_FINISH); }

// A raw deflate stream: with `last`, the whole stream's end; otherwise
// flushed to a byte boundary, so that another such piece may follow it.
Bytes deflate_piece(std::span<const std::uint8_t> plain, bool last) {
  // Negative window bits give raw deflate with no header or trailer, so pieces can be
  // concatenated. Each piece comes from its own stream and so refers to no earlier data.
  // Z_SYNC_FLUSH ends a non-final piece on a byte boundary without marking the stream's end.
  return deflated(plain, Z_BEST_COMPRESSION, -MAX_WBITS, last ? Z_FINISH : Z_SYNC_FLUSH);
}

// The offsets follow the ustar layout: name at 0, mode at 100, uid at 108, gid at 116, size at
// 124, mtime at 136, checksum at 148, type at 156, link target at 157, and magic and version at
// 257.
std::array<std::uint8_t, 512> tar_header(const TarMember& m, std::uint64_t size) {
  std::array<std::uint8_t, 512> header{};
  std::memcpy(header.data(), m.name.data(), std::min<std::size_t>(m.name.size(), 100));
  put_octal(header.data() + 100, 8, 0755);
  put_octal(header.data() + 108, 8, 0);
  put_octal(header.data() + 116, 8, 0);
  put_octal(header.data() + 124, 12, size);
  put_octal(header.data() + 136, 12, 0);
  header[156] = static_cast<std::uint8_t>(m.type);
  std::memcpy(header.data() + 157, m.link_target.data(), std::min<std::size_t>(m.link_target.size(), 100));
  std::memcpy(header.data() + 257,
              "ustar\0"
              "00",
              8);
  // The checksum is the byte sum of the header with its own field counted as eight spaces. It is
  // written as six octal digits and a NUL, and the space already at byte 155 ends the field.
  std::memset(header.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (std::uint8_t b : header) sum += b;
  std::string checksum = fmt::format("{:06o}", sum);
  std::memcpy(header.data() + 148, checksum.data(), 6);
  header[154] = '\0';
  return header;
}

void put_le32(Bytes& out, std::uint64_t value) {
  // Writes the low 32 bits, low byte first, as the gzip trailer stores both its CRC and its length
  // modulo 2^32.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Bytes tar_gz(const std::vector<TarMember>& members) {
  Bytes tar;
  for (const TarMember& m : members) {
    auto header = tar_header(m, m.contents.size());
    tar.insert(tar.end(), header.begin(), header.end());
    tar.insert(tar.end(), m.contents.begin(), m.contents.end());
    // Rounds up to a whole 512-byte block. For example, 7 bytes of contents after the 512-byte
    // header give 519, padded to 1024.
    tar.resize((tar.size() + 511) / 512 * 512, 0);
  }
  // Two zero blocks, 1024 bytes in all, mark the tar's end.
  tar.resize(tar.size() + 1024, 0);
  return gzip(tar);
}

Bytes tar_gz_of_zeros(const std::string& name, std::uint64_t size, std::uint64_t tail) {
  // After the header everything is zeros: the member, its padding, the end
  // marker and the tail. One megabyte of them is deflated once and its
  // stream repeated; the gzip trailer's check value is combined, not computed
  // over the bytes.
  const auto header = tar_header({name, '0', {}, ""}, size);
  // For example, size 4096 and tail 0 give 4096 + 1024 = 5120 zeros after the 512-byte header.
  const std::uint64_t zeros = (size + 511) / 512 * 512 + 1024 + tail;
  const Bytes chunk(std::size_t{1} << 20, 0);
  // Every full megabyte of zeros reuses this one sync-flushed piece. A gigabyte then costs 1024
  // copies of a short stream, and only one megabyte is ever compressed.
  const Bytes chunk_stream = deflate_piece(chunk, false);
  const uLong chunk_crc = crc32(0, chunk.data(), static_cast<uInt>(chunk.size()));

  // A fixed ten-byte gzip header: the magic bytes, method 8 (deflate), no flags, a zero time, no
  // extra flags and OS byte 3.
  Bytes out = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
  Bytes first = deflate_piece(header, false);
  out.insert(out.end(), first.begin(), first.end());
  // The running CRC starts over the header, the only bytes that are not zeros.
  uLong crc = crc32(0, header.data(), static_cast<uInt>(header.size()));
  for (std::uint64_t i = 0; i < zeros / chunk.size(); ++i) {
    out.insert(out.end(), chunk_stream.begin(), chunk_stream.end());
    crc = crc32_combine(crc, chunk_crc, static_cast<z_off_t>(chunk.size()));
  }
  // The leftover zeros under one megabyte, possibly none, go into the final piece. Only that piece
  // ends the stream.
  const std::span<const std::uint8_t> rest(chunk.data(), zeros % chunk.size());
  Bytes last = deflate_piece(rest, true);
  out.insert(out.end(), last.begin(), last.end());
  // crc32_combine extends the running CRC as if the given bytes followed. It needs only their own
  // CRC and length, never the bytes themselves.
  crc = crc32_combine(crc, crc32(0, rest.data(), static_cast<uInt>(rest.size())),
                      static_cast<z_off_t>(rest.size()));
  put_le32(out, crc);
  // The trailer's length is the whole unpacked size, header included; put_le32 keeps it modulo
  // 2^32.
  put_le32(out, header.size() + zeros);
  return out;
}

}  // namespace nemba::updater::testing
