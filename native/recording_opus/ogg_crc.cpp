/*
 * Computes the Ogg page checksum most significant bit first, with one lookup per byte in a
 * 256-entry table built at compile time.
 */
#include "recording_opus/ogg_crc.h"

#include <array>

namespace nemba {
namespace {
constexpr std::array<std::uint32_t, 256> make_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    table[i] = r;
  }
  return table;
}
constexpr auto crc_table = make_table();
}  // namespace

std::uint32_t ogg_crc(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0;
  // The top byte of the running CRC, XORed with the input byte, selects the table entry.
  for (std::uint8_t b : bytes) crc = (crc << 8) ^ crc_table[((crc >> 24) & 0xFFu) ^ b];
  return crc;
}

}  // namespace nemba
