/*
 * Packs packets into Ogg pages. write_packet appends a packet's lacing values to the segment table
 * and its bytes to the body. It closes the page when the caller asks or when the table fills,
 * carrying the packet's rest onto a new, continued page. close_page lays out the 27-byte header,
 * the table and the body in page_, checksums them and hands the page to the sink.
 */
#include "recording_opus/ogg_page_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "recording_opus/ogg_crc.h"

namespace nemba {
namespace {
constexpr std::size_t max_lacing_values = 255;
constexpr std::uint8_t flag_continued = 0x01;
constexpr std::uint8_t flag_first = 0x02;
constexpr std::uint8_t flag_last = 0x04;
constexpr std::size_t checksum_offset = 22;

void put_le(std::uint8_t* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
}  // namespace

OggPageWriter::OggPageWriter(std::uint32_t serial, Sink sink) : serial_(serial), sink_(std::move(sink)) {
  lacing_.reserve(max_lacing_values);
}

Result<void> OggPageWriter::write_packet(std::span<const std::uint8_t> packet, PacketEnd end,
                                         std::uint64_t granule) {
  // A packet is laced as 255 for every full 255-byte piece, then the remainder (0..254).
  const std::size_t full_pieces = packet.size() / 255;
  // A 600-byte packet laces as 255, 255, 90; a 510-byte one as 255, 255, 0; an empty one as a
  // single 0. The last value is therefore always below 255.
  const std::size_t values = full_pieces + 1;
  std::size_t laced = 0;
  while (laced < values) {
    // Reached only in the middle of a packet, because a table left full at a packet's end is
    // closed below.
    if (lacing_.size() == max_lacing_values) {
      // The segment table is full in the middle of this packet: its rest goes on the next page.
      if (auto r = close_page(false); !r) return r;
      // Set after close_page, which clears it.
      continued_ = true;
    }
    std::size_t take = std::min(max_lacing_values - lacing_.size(), values - laced);
    for (std::size_t i = 0; i < take; ++i) {
      std::size_t index = laced + i;
      lacing_.push_back(index < full_pieces ? 255 : static_cast<std::uint8_t>(packet.size() % 255));
    }
    std::size_t from = laced * 255;
    // The last piece may be the short remainder, hence the clamp to the packet's size.
    std::size_t to = std::min(packet.size(), (laced + take) * 255);
    body_.insert(body_.end(), packet.begin() + static_cast<std::ptrdiff_t>(from),
                 packet.begin() + static_cast<std::ptrdiff_t>(to));
    laced += take;
  }
  packet_ended_ = true;
  granule_ = granule;
  // A table filled exactly by this packet also closes the page, since no further lacing value
  // fits.
  if (end != PacketEnd::normal || lacing_.size() == max_lacing_values)
    return close_page(end == PacketEnd::end_of_stream);
  return {};
}

Result<void> OggPageWriter::close_page(bool last) {
  std::uint8_t flags = 0;
  if (continued_) flags |= flag_continued;
  // The stream's first page carries the beginning-of-stream flag.
  if (sequence_ == 0) flags |= flag_first;
  if (last) flags |= flag_last;

  const std::size_t header_size = 27 + lacing_.size();
  // assign zeroes the page, so the checksum field is 0 while ogg_crc runs over it.
  page_.assign(header_size + body_.size(), 0);
  std::uint8_t* out = page_.data();
  std::memcpy(out, "OggS", 4);
  out[4] = 0;  // stream structure version
  out[5] = flags;
  // All ones marks a page on which no packet ends.
  put_le(out + 6, packet_ended_ ? granule_ : ~std::uint64_t{0}, 8);
  put_le(out + 14, serial_, 4);
  put_le(out + 18, sequence_, 4);
  // bytes 22..25: the checksum, computed with the field at 0
  out[26] = static_cast<std::uint8_t>(lacing_.size());
  std::copy(lacing_.begin(), lacing_.end(), out + 27);
  std::copy(body_.begin(), body_.end(), out + header_size);
  put_le(out + checksum_offset, ogg_crc(page_), 4);

  // The page state resets before the sink runs; page_ stays intact as the span the sink receives.
  ++sequence_;
  lacing_.clear();
  body_.clear();
  continued_ = false;
  packet_ended_ = false;
  return sink_(page_);
}

}  // namespace nemba
