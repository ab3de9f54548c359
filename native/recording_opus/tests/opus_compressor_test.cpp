/*
 * Tests compress_recording_file_opus end to end on WAV files in temporary folders. The Ogg file it
 * puts beside the WAV, with the same stem, holds two header pages and then audio pages of at most
 * 16 packets of 2880 samples each, and its audio decodes back close to the input. A WAV cut off by
 * a crash is read to its last whole sample, and refused or blocked inputs leave the WAV unchanged
 * and no Ogg behind. On success only the Ogg remains.
 */
#include "recording_opus/opus_compressor.h"

#include <opus.h>

#include <gtest/gtest.h>

#include "lib/child_process.h"
#include "lib/tests/test_files.h"
#include "recording_opus/opus_headers.h"
#include "recording_opus/tests/ogg_pages.h"

namespace nemba {
namespace {

using testing::OggPage;
using testing::TempFolders;

const std::string expected_head_44100("OpusHead\x01\x01\x38\x01\x44\xac\x00\x00\x00\x00\x00", 19);
const std::string expected_tags("OpusTags\x0d\x00\x00\x00nemba-desktop\x00\x00\x00\x00", 29);

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// One worked case: the input rate and length, how many packets end on each audio page, each audio
// page's granule, and the duration in seconds the result should report.
struct Layout {
  const char* name;
  std::uint32_t rate;
  std::size_t samples;
  std::vector<std::size_t> packets_per_audio_page;
  std::vector<std::uint64_t> audio_granules;
  double duration;
};

TEST(OpusCompressor, PagesPacketsAndGranulesOfTheWorkedExamples) {
  // The numbers agree with resampling to 48 kHz and cutting 2880-sample packets, rounding up:
  // 44100 samples at 44.1 kHz become 48000, which is 16.7 packets, so 17 (16 on one page, 1 on the
  // next), and the last granule is 17 × 2880 = 48960. The duration stays the input's own, samples
  // over rate.
  const Layout layouts[] = {
      {"sixteen frames", 48000, std::size_t{16} * 2880, {16}, {46080}, 0.96},
      {"seventeen frames", 48000, std::size_t{17} * 2880, {16, 1}, {46080, 48960}, 1.02},
      {"one second at 44.1 kHz", 44100, 44100, {16, 1}, {46080, 48960}, 1.0},
      {"a single sample", 48000, 1, {1}, {2880}, 1.0 / 48000},
      {"three pages of audio",
       48000,
       40 * 2880 + 100,
       {16, 16, 9},
       {46080, 92160, 118080},
       (40 * 2880 + 100) / 48000.0},
      // each input sample becomes 48000: the reads stay small however low the rate
      {"two samples at 1 Hz", 1, 2, {16, 16, 2}, {46080, 92160, 97920}, 2.0},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    TempFolders folders;
    auto wav = folders.temp() / "nemba_recording_1700000000.wav";
    testing::write_wav(wav, testing::test_signal(layout.samples, layout.rate), layout.rate);
    testing::set_mtime(wav, 0x1'2345'6789LL);  // the serial keeps the low 32 bits

    auto result = compress_recording_file_opus(wav);
    ASSERT_TRUE(result.ok()) << result.error();
    auto ogg = folders.temp() / "nemba_recording_1700000000.ogg";
    EXPECT_EQ(result.value().file_path, ogg.string());
    EXPECT_DOUBLE_EQ(result.value().duration_sec, layout.duration);
    EXPECT_EQ(result.value().sample_rate, 48000u);
    EXPECT_EQ(result.value().file_size, std::filesystem::file_size(ogg));
    // Success removes the WAV, so the Ogg is the folder's only entry.
    EXPECT_EQ(folder_names(folders.temp()), std::vector<std::string>{"nemba_recording_1700000000.ogg"});

    auto pages = testing::split_pages(testing::read_all(ogg));
    // Two header pages come before the audio pages.
    ASSERT_EQ(pages.size(), 2 + layout.packets_per_audio_page.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].version, 0);
      EXPECT_EQ(pages[i].serial, 0x23456789u);
      EXPECT_EQ(pages[i].sequence, i);
      // Sequence numbers count pages from 0, and each stored checksum must match the bitwise CRC
      // computed apart from the writer.
      EXPECT_EQ(pages[i].checksum, testing::bitwise_crc(pages[i].raw)) << "page " << i;
    }
    // Both header pages have granule 0; only the first carries the beginning-of-stream flag.
    EXPECT_EQ(pages[0].flags, 0x02);
    EXPECT_EQ(pages[0].granule, 0u);
    EXPECT_EQ(pages[1].flags, 0x00);
    EXPECT_EQ(pages[1].granule, 0u);
    auto packets = testing::packets_of(pages);
    std::string head = packets.at(0);
    if (layout.rate == 44100) {
      EXPECT_EQ(head, expected_head_44100);
    }
    // Bytes 12 to 15 of the head hold the input rate, compared with the rate's own bytes in
    // memory.
    EXPECT_EQ(head.substr(12, 4), std::string(reinterpret_cast<const char*>(&layout.rate), 4));
    EXPECT_EQ(packets.at(1), expected_tags);

    std::size_t total_packets = 0;
    for (std::size_t p = 0; p < layout.packets_per_audio_page.size(); ++p) {
      const OggPage& page = pages[2 + p];
      bool last = p + 1 == layout.packets_per_audio_page.size();
      EXPECT_EQ(page.flags, last ? 0x04 : 0x00) << "audio page " << p;
      EXPECT_EQ(page.granule, layout.audio_granules[p]) << "audio page " << p;
      // A lacing value below 255 ends a packet, so this counts the packets that finish on the
      // page.
      std::size_t ended =
          std::count_if(page.lacing.begin(), page.lacing.end(), [](std::uint8_t v) { return v < 255; });
      EXPECT_EQ(ended, layout.packets_per_audio_page[p]) << "audio page " << p;
      total_packets += ended;
    }
    ASSERT_EQ(packets.size(), 2 + total_packets);
    for (std::size_t k = 2; k < packets.size(); ++k) {
      // Each audio packet stays within 4000 bytes and decodes to 2880 samples, 60 ms at 48 kHz.
      EXPECT_LE(packets[k].size(), 4000u);
      auto* data = reinterpret_cast<const unsigned char*>(packets[k].data());
      EXPECT_EQ(opus_packet_get_nb_samples(data, static_cast<opus_int32>(packets[k].size()), 48000), 2880);
    }
  }
}

TEST(OpusCompressor, HeaderPacketsAndSerials) {
  auto head = build_opus_head(48000);
  EXPECT_EQ(std::string(head.begin(), head.end()),
            std::string("OpusHead\x01\x01\x38\x01\x80\xbb\x00\x00\x00\x00\x00", 19));
  auto tags = build_opus_tags();
  EXPECT_EQ(std::string(tags.begin(), tags.end()), expected_tags);

  // No mtime and a negative one both give the same fallback serial; otherwise the serial is the
  // mtime's low 32 bits, so 2^32 + 5 gives 5.
  const std::pair<std::optional<std::int64_t>, std::uint32_t> serials[] = {{std::nullopt, 0xCAFEBABEu},
                                                                           {-1, 0xCAFEBABEu},
                                                                           {0, 0},
                                                                           {1700000000, 1700000000u},
                                                                           {(1LL << 32) + 5, 5}};
  for (const auto& [mtime, serial] : serials) EXPECT_EQ(ogg_serial_from_mtime(mtime), serial);

  // The path keeps its folder and stem and swaps only the last extension, adding .ogg when there
  // is none.
  EXPECT_EQ(ogg_path_for("/r/nemba_recording_5.wav"), "/r/nemba_recording_5.ogg");
  EXPECT_EQ(ogg_path_for("/r/a.b.wav"), "/r/a.b.ogg");
  EXPECT_EQ(ogg_path_for("/r/noext"), "/r/noext.ogg");
}

// Decodes the file with libopus and compares it with the input after the pre-skip.
TEST(OpusCompressor, DecodedAudioFollowsTheInput) {
  for (std::uint32_t rate : {48000u, 16000u}) {
    SCOPED_TRACE(rate);
    TempFolders folders;
    auto wav = folders.temp() / "nemba_recording_2.wav";
    auto input = testing::test_signal(std::size_t{rate} * 3, rate);
    testing::write_wav(wav, input, rate);
    auto result = compress_recording_file_opus(wav);
    ASSERT_TRUE(result.ok()) << result.error();

    auto packets = testing::packets_of(testing::split_pages(testing::read_all(result.value().file_path)));
    int error = 0;
    OpusDecoder* decoder = opus_decoder_create(48000, 1, &error);
    ASSERT_EQ(error, OPUS_OK);
    std::vector<std::int16_t> decoded;
    // 5760 samples, 120 ms at 48 kHz, is the longest frame one Opus packet can decode to.
    std::vector<std::int16_t> frame(5760);
    // Packets 0 and 1 are the headers; decoding starts with the audio.
    for (std::size_t k = 2; k < packets.size(); ++k) {
      int n = opus_decode(decoder, reinterpret_cast<const unsigned char*>(packets[k].data()),
                          static_cast<opus_int32>(packets[k].size()), frame.data(), 5760, 0);
      ASSERT_GT(n, 0);
      decoded.insert(decoded.end(), frame.begin(), frame.begin() + n);
    }
    opus_decoder_destroy(decoder);
    // The first opus_pre_skip decoded samples are encoder delay, not audio, so they are dropped
    // before the comparison.
    decoded.erase(decoded.begin(), decoded.begin() + opus_pre_skip);

    // Best normalised correlation within 2 ms of the expected alignment (the
    // voice coder keeps the waveform only roughly in phase); the first 100 ms,
    // where the encoder settles, are left out.
    auto reference = rate == 48000 ? input : testing::test_signal(std::size_t{48000} * 3, 48000);
    ASSERT_GE(decoded.size() + opus_pre_skip, reference.size());
    double best = -1;
    // A lag of ±96 samples is ±2 ms at 48 kHz; the sums start at sample 4800, 100 ms in, and stop
    // 96 samples before the end of the reference.
    for (int lag = -96; lag <= 96; ++lag) {
      double xy = 0, xx = 0, yy = 0;
      for (std::size_t i = 4800; i + 96 < reference.size(); ++i) {
        double x = reference[i], y = decoded[static_cast<std::size_t>(static_cast<long>(i) + lag)];
        xy += x * y;
        xx += x * x;
        yy += y * y;
      }
      // xy / sqrt(xx · yy) is 1 for the same shape at any gain, so the bound of 0.9 tests the
      // waveform and not its level.
      best = std::max(best, xy / std::sqrt(xx * yy));
    }
    EXPECT_GT(best, 0.9);
  }
}

TEST(OpusCompressor, CompressesEverySampleOfARecordingCutOffByACrash) {
  TempFolders folders;
  auto wav = folders.temp() / "nemba_recording_7.wav";
  // The header's last update described 1 s; the file holds 1.5 s and half a sample more.
  auto signal = testing::test_signal(72000, 48000);
  std::vector<std::int16_t> announced(signal.begin(), signal.begin() + 48000);
  testing::write_cut_off_wav(wav, announced, 0);
  {
    // The other 24000 samples are appended as little-endian 16-bit values past what the header
    // describes, and one stray byte makes the file end in the middle of a sample.
    std::ofstream tail(wav, std::ios::binary | std::ios::app);
    for (auto it = signal.begin() + 48000; it != signal.end(); ++it) {
      auto v = static_cast<std::uint16_t>(*it);
      tail.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8));
    }
    tail.put('\x7f');
  }
  auto result = compress_recording_file_opus(wav);
  ASSERT_TRUE(result.ok()) << result.error();
  // The compressor reads past the header's length to the last whole sample: 72000 samples at 48
  // kHz are 1.5 s, and the odd byte is left out.
  EXPECT_DOUBLE_EQ(result.value().duration_sec, 1.5);
  auto pages = testing::split_pages(testing::read_all(result.value().file_path));
  EXPECT_EQ(pages.back().granule, 72000u);  // 25 packets of 60 ms
  // Once the Ogg is written, the WAV is removed, cut off or not.
  EXPECT_FALSE(std::filesystem::exists(wav));
}

TEST(OpusCompressor, OpusinfoAcceptsTheFile) {
  TempFolders folders;
  auto wav = folders.temp() / "nemba_recording_3.wav";
  // Two seconds and 77 samples at 44.1 kHz, so the last packet is only partly filled.
  testing::write_wav(wav, testing::test_signal(44100 * 2 + 77, 44100), 44100);
  auto result = compress_recording_file_opus(wav);
  ASSERT_TRUE(result.ok()) << result.error();
  // The external opusinfo tool must exit with success, print no warning or error, and list the
  // vendor string from the tags.
  auto info = run_child({"/usr/bin/opusinfo", result.value().file_path});
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_TRUE(info.value().success) << info.value().out << info.value().err;
  std::string all = info.value().out + info.value().err;
  EXPECT_EQ(all.find("WARNING"), std::string::npos) << all;
  EXPECT_EQ(all.find("ERROR"), std::string::npos) << all;
  EXPECT_NE(all.find("nemba-desktop"), std::string::npos) << all;
}

TEST(OpusCompressor, RefusedInputsLeaveTheWavAndWriteNoOgg) {
  struct Case {
    const char* name;
    testing::WavLayout layout;
    std::size_t data_bytes;
    bool write;
    const char* error;  // after the folder's path for "failed to open WAV"
  };
  testing::WavLayout stereo;
  stereo.channels = 2;
  testing::WavLayout pcm24;
  pcm24.bits = 24;
  testing::WavLayout float32;
  float32.bits = 32;
  float32.format_tag = 3;
  testing::WavLayout truncated;
  // The header claims 4000 data bytes while only 100 follow; unlike a file that runs past its
  // header's length, this is refused.
  truncated.data_bytes_in_header = 4000;
  testing::WavLayout rate0;
  rate0.sample_rate = 0;
  // Each refused case leaves the WAV with its bytes and adds nothing to the folder; the missing
  // case writes no file, so the folder stays empty.
  const Case cases[] = {
      {"stereo", stereo, 4000, true, "expected mono WAV, got 2-channel input"},
      {"24-bit", pcm24, 3000, true, "expected 16-bit PCM, got 24-bit Int"},
      {"float", float32, 4000, true, "expected 16-bit PCM, got 32-bit Float"},
      {"empty", {}, 0, true, "WAV is empty (no audio samples)"},
      {"missing", {}, 0, false, "failed to open WAV: No such file or directory (os error 2)"},
      {"data chunk shorter than its header", truncated, 100, true,
       "WAV read failed: unexpected end of file (the data chunk holds 4000 bytes, the file ends 100 bytes "
       "in)"},
      {"rate 0", rate0, 100, true, "cannot resample a WAV whose sample rate is 0 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolders folders;
    auto wav = folders.temp() / "nemba_recording_4.wav";
    if (c.write) testing::write_wav_bytes(wav, std::string(c.data_bytes, '\x01'), c.layout);
    // The bytes are read first so the test can show the refused WAV was not touched.
    std::string before = c.write ? testing::read_all(wav) : "";
    auto result = compress_recording_file_opus(wav);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
    if (c.write) {
      EXPECT_EQ(folder_names(folders.temp()), std::vector<std::string>{"nemba_recording_4.wav"});
      EXPECT_EQ(testing::read_all(wav), before);
    } else {
      EXPECT_TRUE(folder_names(folders.temp()).empty());
    }
  }
  TempFolders folders;
  auto not_wav = folders.temp() / "nemba_recording_5.wav";
  // 100 bytes without a RIFF tag are refused while the WAV is opened.
  testing::write_bytes(not_wav, 100);
  EXPECT_EQ(compress_recording_file_opus(not_wav).error(), "failed to open WAV: no RIFF tag found");

  // A WAV that already carries the Ogg name is not replaced by its own output.
  auto named_ogg = folders.temp() / "nemba_recording_6.ogg";
  // Since the output path only swaps the extension, a WAV already ending in .ogg maps to itself
  // and is refused rather than overwritten.
  testing::write_wav(named_ogg, testing::test_signal(4800, 48000));
  std::string before = testing::read_all(named_ogg);
  EXPECT_EQ(compress_recording_file_opus(named_ogg).error(),
            "failed to create \"" + named_ogg.string() + "\": it is the WAV being read");
  EXPECT_EQ(testing::read_all(named_ogg), before);
  EXPECT_EQ(folder_names(folders.temp()),
            (std::vector<std::string>{"nemba_recording_5.wav", "nemba_recording_6.ogg"}));
}

TEST(OpusCompressor, ReplacesALinkWithoutWritingThroughIt) {
  TempFolders folders;
  auto victim = folders.root() / "victim.txt";
  testing::write_bytes(victim, 10, 'v');
  auto wav = folders.temp() / "nemba_recording_6.wav";
  testing::write_wav(wav, testing::test_signal(4800, 48000));
  auto ogg = folders.temp() / "nemba_recording_6.ogg";
  // The Ogg path is a symbolic link to a file outside the temp folder.
  std::filesystem::create_symlink(victim, ogg);

  auto result = compress_recording_file_opus(wav);
  ASSERT_TRUE(result.ok()) << result.error();
  // The link's target keeps its ten bytes, and the Ogg path is now a regular file holding an Ogg
  // stream, not a link.
  EXPECT_EQ(testing::read_all(victim), std::string(10, 'v'));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(ogg)));
  EXPECT_EQ(testing::read_all(ogg).substr(0, 4), "OggS");

  // A folder in the way: the create error, and the WAV stays.
  auto wav2 = folders.temp() / "nemba_recording_7.wav";
  testing::write_wav(wav2, testing::test_signal(4800, 48000));
  // A folder at the Ogg path makes the create fail with the system's error; the WAV is kept and no
  // temporary file is left, as the listing shows.
  std::filesystem::create_directory(folders.temp() / "nemba_recording_7.ogg");
  auto blocked = compress_recording_file_opus(wav2);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), "failed to create \"" + (folders.temp() / "nemba_recording_7.ogg").string() +
                                 "\": Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::exists(wav2));
  EXPECT_EQ(
      folder_names(folders.temp()),
      (std::vector<std::string>{"nemba_recording_6.ogg", "nemba_recording_7.ogg", "nemba_recording_7.wav"}));
}

}  // namespace
}  // namespace nemba
