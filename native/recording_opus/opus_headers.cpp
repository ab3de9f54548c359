/*
 * Builds the two fixed-size header packets of a mono Ogg Opus stream and the stream's serial
 * number. Multi-byte fields are written little-endian by put_le.
 */
#include "recording_opus/opus_headers.h"

#include <cstring>

namespace nemba {
namespace {
// Writes the low `bytes` bytes of value, least significant first: 312 in 2 bytes gives 0x38, 0x01.
void put_le(std::uint8_t* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
}  // namespace

std::array<std::uint8_t, 19> build_opus_head(std::uint32_t input_sample_rate) {
  std::array<std::uint8_t, 19> head{};
  std::memcpy(head.data(), "OpusHead", 8);
  head[8] = 1;  // version
  head[9] = 1;  // channels
  put_le(head.data() + 10, opus_pre_skip, 2);
  put_le(head.data() + 12, input_sample_rate, 4);
  put_le(head.data() + 16, 0, 2);  // output gain
  head[18] = 0;                    // channel mapping family
  return head;
}

std::array<std::uint8_t, 29> build_opus_tags() {
  static constexpr char vendor[] = "nemba-desktop";
  std::array<std::uint8_t, 29> tags{};
  std::memcpy(tags.data(), "OpusTags", 8);
  // Layout is 8 magic, 4 length, 13 vendor and 4 comment-count bytes, 29 in all, so the count
  // lands at offset 25.
  put_le(tags.data() + 8, sizeof(vendor) - 1, 4);
  std::memcpy(tags.data() + 12, vendor, sizeof(vendor) - 1);
  put_le(tags.data() + 25, 0, 4);  // no user comments
  return tags;
}

std::uint32_t ogg_serial_from_mtime(std::optional<std::int64_t> modified_seconds) {
  // A negative time would become a huge value when cast, so it takes the fixed serial too;
  // otherwise only the low 32 bits are kept.
  if (!modified_seconds || *modified_seconds < 0) return 0xCAFEBABEu;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*modified_seconds) & 0xFFFFFFFFu);
}

}  // namespace nemba
