#include "recording/ogg_opus_length.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/positioned_io.h"

namespace nemba {
namespace {

constexpr std::size_t page_header_bytes = 27;
// A page's header with a full segment table and 255 segments of 255 bytes.
constexpr std::size_t max_page_bytes = page_header_bytes + 255 + std::size_t{255} * 255;
constexpr std::uint8_t end_of_stream = 0x04;
constexpr double opus_rate = 48000.0;

std::uint64_t le(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

bool is_page_start(const std::uint8_t* p) { return std::memcmp(p, "OggS", 4) == 0 && p[4] == 0; }

// The pre-skip of the identification header on the first page.
std::optional<std::uint64_t> pre_skip(int fd) {
  std::uint8_t head[page_header_bytes + 255 + 19];
  auto got = read_up_to(fd, 0, head, sizeof head);
  if (!got || got.value() < page_header_bytes || !is_page_start(head)) return std::nullopt;
  const std::size_t packet = page_header_bytes + head[26];
  if (got.value() < packet + 12 || std::memcmp(head + packet, "OpusHead", 8) != 0) return std::nullopt;
  return le(head + packet + 10, 2);
}

// The granule position of the end-of-stream page that ends exactly at the end of the file.
std::optional<std::uint64_t> final_granule(int fd, std::uint64_t size) {
  const std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(size, max_page_bytes));
  std::vector<std::uint8_t> tail(span);
  if (!read_exact(fd, size - span, tail.data(), span)) return std::nullopt;
  for (std::size_t at = span >= page_header_bytes ? span - page_header_bytes + 1 : 0; at-- > 0;) {
    const std::uint8_t* page = tail.data() + at;
    if (!is_page_start(page)) continue;
    const std::size_t segments = page[26];
    if (at + page_header_bytes + segments > span) continue;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += page[page_header_bytes + i];
    if (at + page_header_bytes + segments + body != span) continue;
    const std::uint64_t granule = le(page + 6, 8);
    // A page on which no packet ends has the position -1.
    if ((page[5] & end_of_stream) == 0 || granule == ~std::uint64_t{0}) return std::nullopt;
    return granule;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> ogg_opus_seconds(int fd, std::uint64_t size) {
  auto skip = pre_skip(fd);
  if (!skip) return std::nullopt;
  auto granule = final_granule(fd, size);
  if (!granule || *granule < *skip) return std::nullopt;
  return static_cast<double>(*granule - *skip) / opus_rate;
}

}  // namespace nemba
