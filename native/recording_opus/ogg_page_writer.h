#pragma once
// Writes one logical Ogg bitstream: packets go in, numbered and checksummed
// pages come out through the sink as each page closes.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "lib/result.h"

namespace nemba {

enum class PacketEnd {
  normal,         // the page stays open for more packets
  end_of_page,    // the page closes after this packet
  end_of_stream,  // the page closes and is the stream's last
};

class OggPageWriter {
 public:
  // The sink receives each finished page; its error ends the write.
  using Sink = std::function<Result<void>(std::span<const std::uint8_t> page)>;

  OggPageWriter(std::uint32_t serial, Sink sink);

  // granule: the position of the packet's last sample.
  Result<void> write_packet(std::span<const std::uint8_t> packet, PacketEnd end, std::uint64_t granule);

 private:
  Result<void> close_page(bool last);

  std::uint32_t serial_;
  Sink sink_;
  std::uint32_t sequence_ = 0;
  std::vector<std::uint8_t> lacing_;
  std::vector<std::uint8_t> body_;
  std::vector<std::uint8_t> page_;
  bool continued_ = false;     // the open page begins with the rest of a packet
  bool packet_ended_ = false;  // some packet ends on the open page
  std::uint64_t granule_ = 0;  // that of the last packet ended on the open page
};

}  // namespace nemba
