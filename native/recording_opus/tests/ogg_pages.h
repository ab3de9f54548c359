#pragma once
// Splits an Ogg file into its pages and packets, independently of the writer,
// and checks each page's checksum bit by bit.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace nemba::testing {

struct OggPage {
  std::uint8_t version = 0;
  std::uint8_t flags = 0;
  std::uint64_t granule = 0;
  std::uint32_t serial = 0;
  std::uint32_t sequence = 0;
  std::uint32_t checksum = 0;
  std::vector<std::uint8_t> lacing;
  std::string raw;  // the whole page
};

inline std::uint64_t le(const std::string& s, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(s[at + i])) << (8 * i);
  return v;
}

// Empty when the bytes are not a sequence of whole pages.
inline std::vector<OggPage> split_pages(const std::string& file) {
  std::vector<OggPage> pages;
  std::size_t at = 0;
  while (at < file.size()) {
    if (file.size() - at < 27 || file.compare(at, 4, "OggS") != 0) return {};
    OggPage page;
    page.version = static_cast<std::uint8_t>(file[at + 4]);
    page.flags = static_cast<std::uint8_t>(file[at + 5]);
    page.granule = le(file, at + 6, 8);
    page.serial = static_cast<std::uint32_t>(le(file, at + 14, 4));
    page.sequence = static_cast<std::uint32_t>(le(file, at + 18, 4));
    page.checksum = static_cast<std::uint32_t>(le(file, at + 22, 4));
    std::size_t segments = static_cast<std::uint8_t>(file[at + 26]);
    if (file.size() - at < 27 + segments) return {};
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) {
      page.lacing.push_back(static_cast<std::uint8_t>(file[at + 27 + i]));
      body += page.lacing.back();
    }
    std::size_t size = 27 + segments + body;
    if (file.size() - at < size) return {};
    page.raw = file.substr(at, size);
    pages.push_back(page);
    at += size;
  }
  return pages;
}

// CRC-32, polynomial 0x04C11DB7, MSB first, initial 0, no final XOR; one bit at a time.
inline std::uint32_t bitwise_crc(std::string page) {
  std::memset(page.data() + 22, 0, 4);
  std::uint32_t crc = 0;
  for (char c : page) {
    crc ^= static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
  }
  return crc;
}

// The packets of all pages, joined across page boundaries.
inline std::vector<std::string> packets_of(const std::vector<OggPage>& pages) {
  std::vector<std::string> packets;
  std::string current;
  for (const OggPage& page : pages) {
    std::size_t at = 27 + page.lacing.size();
    for (std::uint8_t value : page.lacing) {
      current += page.raw.substr(at, value);
      at += value;
      if (value < 255) {
        packets.push_back(current);
        current.clear();
      }
    }
  }
  return packets;
}

}  // namespace nemba::testing
