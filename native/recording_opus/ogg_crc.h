#pragma once
#include <cstdint>
#include <span>

namespace nemba {

// The Ogg page checksum: CRC-32 with generator 0x04C11DB7, initial value 0,
// no bit reflection and no final XOR.
std::uint32_t ogg_crc(std::span<const std::uint8_t> bytes);

}  // namespace nemba
