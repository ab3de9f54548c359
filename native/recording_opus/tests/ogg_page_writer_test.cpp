/*
 * Checks the Ogg page writer against libogg: the same packets, with pages closed at the same
 * points, must give the same bytes, with checksums that match a bitwise CRC and packets that split
 * back out intact. Also checks the flags and granules of pages spanned by one packet, how a
 * failing sink's error surfaces, and the page CRC.
 */
#include "recording_opus/ogg_page_writer.h"

#include <ogg/ogg.h>

#include <random>

#include <gtest/gtest.h>

#include "recording_opus/ogg_crc.h"
#include "recording_opus/tests/ogg_pages.h"

namespace nemba {
namespace {

struct Packet {
  std::size_t size;
  PacketEnd end;
};

// The same packets through libogg, flushing where the writer closes a page.
std::string libogg_stream(const std::vector<std::vector<std::uint8_t>>& packets,
                          const std::vector<Packet>& plan, std::uint32_t serial) {
  ogg_stream_state stream;
  ogg_stream_init(&stream, static_cast<int>(serial));
  std::string out;
  auto take_pages = [&] {
    ogg_page page;
    // A fill of 1 << 30 bytes means a page is cut only when its 255 lacing values are full.
    while (ogg_stream_flush_fill(&stream, &page, 1 << 30) != 0) {
      out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
      out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    }
  };
  for (std::size_t i = 0; i < packets.size(); ++i) {
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(packets[i].data());
    packet.bytes = static_cast<long>(packets[i].size());
    packet.b_o_s = i == 0;
    packet.e_o_s = plan[i].end == PacketEnd::end_of_stream;
    // The first packet gets granule 0 and packet i gets (i + 1) × 2880, the same values passed to
    // the writer below; only their equality matters here.
    packet.granulepos = static_cast<ogg_int64_t>(i == 0 ? 0 : (i + 1) * 2880);
    packet.packetno = static_cast<ogg_int64_t>(i);
    ogg_stream_packetin(&stream, &packet);
    // Pages are taken only after packets on which the plan ends a page.
    if (plan[i].end != PacketEnd::normal) take_pages();
  }
  ogg_stream_clear(&stream);
  return out;
}

TEST(OggPageWriter, PagesEqualLibogg) {
  using E = PacketEnd;
  // A 4000-byte packet takes 16 lacing values (15 of 255 and one of 175), so a page's 255 values
  // run out inside a packet; 255 bytes need a trailing 0, and 255 × 300 bytes take 301 values,
  // more than one page holds.
  const std::vector<std::vector<Packet>> plans = {
      // header-like pages, then one page of audio
      {{19, E::end_of_page},
       {29, E::end_of_page},
       {200, E::normal},
       {180, E::normal},
       {90, E::end_of_stream}},
      // packets of 4000 bytes fill the 255 lacing values mid-packet: continued pages
      {{19, E::end_of_page},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::normal},
       {4000, E::end_of_page},
       {10, E::end_of_stream}},
      // sizes at the lacing edges: 0, 254, 255 (a trailing 0), 510, one packet longer than a page
      {{0, E::end_of_page},
       {254, E::normal},
       {255, E::normal},
       {510, E::end_of_page},
       {std::size_t{255} * 300, E::normal},
       {1, E::end_of_stream}},
  };
  std::mt19937 random(7);
  for (std::size_t p = 0; p < plans.size(); ++p) {
    SCOPED_TRACE(p);
    const auto& plan = plans[p];
    std::vector<std::vector<std::uint8_t>> packets;
    for (const Packet& packet : plan) {
      std::vector<std::uint8_t> bytes(packet.size);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      packets.push_back(std::move(bytes));
    }
    std::string ours;
    OggPageWriter writer(0xCAFEBABE, [&](std::span<const std::uint8_t> page) {
      ours.append(reinterpret_cast<const char*>(page.data()), page.size());
      return Result<void>{};
    });
    for (std::size_t i = 0; i < packets.size(); ++i) {
      ASSERT_TRUE(writer.write_packet(packets[i], plan[i].end, i == 0 ? 0 : (i + 1) * 2880).ok());
    }
    EXPECT_EQ(ours, libogg_stream(packets, plan, 0xCAFEBABE));
    auto pages = testing::split_pages(ours);
    ASSERT_FALSE(pages.empty());
    for (const auto& page : pages) EXPECT_EQ(page.checksum, testing::bitwise_crc(page.raw));
    // Packets are rejoined across page boundaries, so a wrong split shows as a wrong count.
    EXPECT_EQ(testing::packets_of(pages).size(), packets.size());
  }
}

TEST(OggPageWriter, MarksContinuedPagesAndPagesWhereNoPacketEnds) {
  std::vector<std::string> pages;
  OggPageWriter writer(1, [&](std::span<const std::uint8_t> page) {
    pages.emplace_back(reinterpret_cast<const char*>(page.data()), page.size());
    return Result<void>{};
  });
  std::vector<std::uint8_t> big(std::size_t{255} * 600, 0xAB);  // 601 lacing values: three pages
  ASSERT_TRUE(writer.write_packet(big, PacketEnd::end_of_stream, 2880).ok());
  ASSERT_EQ(pages.size(), 3u);
  // The first page begins the stream, the second continues the packet, and the last both continues
  // it and ends the stream; granule ~0 marks the pages on which no packet ends.
  const std::uint8_t flags[] = {0x02, 0x01, 0x05};
  const std::uint64_t granules[] = {~0ull, ~0ull, 2880};
  for (std::size_t i = 0; i < 3; ++i) {
    auto parsed = testing::split_pages(pages[i]);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].flags, flags[i]);
    EXPECT_EQ(parsed[0].granule, granules[i]);
    // 600 values of 255 plus the closing 0 make 601: two full pages, then 91 on the last.
    EXPECT_EQ(parsed[0].lacing.size(), i < 2 ? 255u : 91u);
  }

  OggPageWriter failing(1, [](std::span<const std::uint8_t>) -> Result<void> { return fail("disk full"); });
  std::vector<std::uint8_t> small(10);
  // A normal packet only adds to the open page, so the sink is not called and no error shows;
  // end_of_page makes the writer hand over the page, and the sink's error comes back.
  EXPECT_TRUE(failing.write_packet(small, PacketEnd::normal, 0).ok());
  EXPECT_EQ(failing.write_packet(small, PacketEnd::end_of_page, 0).error(), "disk full");
}

TEST(OggCrc, KnownValues) {
  const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(ogg_crc(check), 0x89A1897Fu);  // CRC-32/MPEG-2 without its initial value and final XOR
  // With initial value 0 and no final XOR, empty input leaves the CRC at 0.
  EXPECT_EQ(ogg_crc({}), 0u);
}

}  // namespace
}  // namespace nemba
