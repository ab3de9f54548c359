/*
 * Builds WAV files byte by byte to drive WavReader::open and read_i16 through several situations.
 * These are good and bad headers, files whose sizes were never brought up to date, block-by-block
 * reads, and refusals of FIFOs and symbolic links. It also checks the path text helpers: lossy
 * UTF-8 conversion, validation and quoting. chunk, format_body and riff assemble little-endian
 * RIFF pieces with put_le, so each case spells out its own layout.
 */
#include "recording/wav_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <future>

#include <gtest/gtest.h>

#include "lib/path_text.h"
#include "lib/tests/test_files.h"

namespace nemba {
namespace {

using testing::put_le;

// An odd-length body keeps its true size in the size field but gets one pad byte, so the reader
// must skip the padding.
std::string chunk(const std::string& id, const std::string& body) {
  std::string out = id;
  put_le(out, body.size(), 4);
  out += body;
  if (body.size() % 2) out.push_back('\0');
  return out;
}

// Builds the 16-byte base fmt body with byte rate and block align derived from the other fields;
// for example, 16000 Hz mono 16-bit gives 32000 and 2.
std::string format_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  std::string body;
  put_le(body, tag, 2);
  put_le(body, channels, 2);
  put_le(body, rate, 4);
  put_le(body, rate * channels * bits / 8, 4);
  put_le(body, channels * bits / 8, 2);
  put_le(body, bits, 2);
  return body;
}

// The RIFF size counts the 4-byte WAVE tag plus the chunks, so it ends exactly where the last
// chunk ends.
std::string riff(const std::string& chunks) {
  std::string out = "RIFF";
  put_le(out, 4 + chunks.size(), 4);
  return out + "WAVE" + chunks;
}

TEST(WavReader, Headers) {
  // Grows the base body to 40 bytes: 16, plus 2 for the extension size, plus 22 extension bytes,
  // which puts the real format tag at byte 24.
  std::string extensible_float = format_body(0xFFFE, 1, 44100, 32);
  put_le(extensible_float, 22, 2);  // extension size
  put_le(extensible_float, 32, 2);  // valid bits
  put_le(extensible_float, 4, 4);   // channel mask
  put_le(extensible_float, 3, 2);   // sub-format: float
  // Fills the rest of the sub-format field.
  extensible_float += std::string(14, '\x01');
  const std::string pcm = chunk("fmt ", format_body(1, 1, 16000, 16));

  // An empty error means the file must open with the given kind, bits and sample count; otherwise
  // the error text must match exactly.
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;  // empty: opens
    WavSampleKind kind = WavSampleKind::integer;
    std::uint16_t bits = 16;
    std::uint64_t samples = 0;
  };
  // The sample count is data bytes divided by bytes per sample: 6 / 2 = 3 and 8 / 4 = 2. In "sizes
  // not brought up to date", the data ends where the RIFF ends and 5 more bytes follow: 11 bytes
  // held, 10 in whole frames, so 5 samples. "sizes never written" has 0 data bytes followed by 4,
  // giving 2 samples. A chunk after the data keeps the stated 3.
  const Case cases[] = {
      {"odd chunk before data", riff(pcm + chunk("LIST", "abc") + chunk("data", std::string(6, '\0'))), "",
       WavSampleKind::integer, 16, 3},
      {"extensible float", riff(chunk("fmt ", extensible_float) + chunk("data", std::string(8, '\0'))), "",
       WavSampleKind::floating, 32, 2},
      {"not RIFF", "RIFX" + riff(pcm).substr(4), "no RIFF tag found"},
      {"not WAVE", riff(pcm).replace(8, 4, "AVI "), "no WAVE tag found"},
      {"short fmt", riff(chunk("fmt ", "12345678")), "fmt chunk of 8 bytes is too short"},
      {"no data", riff(pcm), "no data chunk found"},
      {"data first", riff(chunk("data", "ab") + pcm), "no fmt chunk found before the data chunk"},
      {"compressed", riff(chunk("fmt ", format_body(2, 1, 8000, 4))), "unsupported WAV format tag 2"},
      {"too short", "RIFF", "unexpected end of file"},
      // Sizes written before the last samples: the file's whole frames count.
      {"sizes not brought up to date", riff(pcm + chunk("data", std::string(6, '\0'))) + "12345", "",
       WavSampleKind::integer, 16, 5},
      {"sizes never written", riff(pcm + chunk("data", "")) + "1234", "", WavSampleKind::integer, 16, 2},
      {"a chunk after the data", riff(pcm + chunk("data", std::string(6, '\0')) + chunk("LIST", "abcd")), "",
       WavSampleKind::integer, 16, 3},
  };
  testing::TempFolders folders;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = folders.temp() / "case.wav";
    std::ofstream(path, std::ios::binary) << c.bytes;
    auto wav = WavReader::open(path);
    if (!c.error.empty()) {
      // A file that opens shows up as an empty string, so it fails against the expected error
      // text.
      EXPECT_EQ(wav.ok() ? "" : wav.error(), c.error);
      continue;
    }
    ASSERT_TRUE(wav.ok()) << wav.error();
    EXPECT_EQ(wav.value().header().kind, c.kind);
    EXPECT_EQ(wav.value().header().bits_per_sample, c.bits);
    EXPECT_EQ(wav.value().header().sample_count(), c.samples);
  }
}

TEST(WavReader, ReadsSamplesInBlocksAndNoticesATruncatedFile) {
  testing::TempFolders folders;
  auto path = folders.temp() / "samples.wav";
  testing::write_wav(path, {1, -2, 300, -32768, 32767});
  auto wav = WavReader::open(path);
  ASSERT_TRUE(wav.ok());
  std::vector<std::int16_t> block(3);
  // Each call continues where the last one stopped: 3 samples, then the remaining 2, then 0 at the
  // end.
  EXPECT_EQ(wav.value().read_i16(block).value(), 3u);
  EXPECT_EQ(block, (std::vector<std::int16_t>{1, -2, 300}));
  EXPECT_EQ(wav.value().read_i16(block).value(), 2u);
  EXPECT_EQ(block[0], -32768);
  EXPECT_EQ(block[1], 32767);
  EXPECT_EQ(wav.value().read_i16(block).value(), 0u);

  testing::WavLayout lying;
  // The header claims 100 data bytes but only 10 follow. Open still succeeds, and reading 50
  // samples asks for all 100 bytes, so the read fails.
  lying.data_bytes_in_header = 100;
  testing::write_wav_bytes(path, std::string(10, '\0'), lying);
  auto truncated = WavReader::open(path);
  ASSERT_TRUE(truncated.ok());
  std::vector<std::int16_t> all(50);
  EXPECT_EQ(truncated.value().read_i16(all).error(), "unexpected end of file");
}

TEST(WavReader, ReadsTheSamplesACutOffFileHolds) {
  testing::TempFolders folders;
  auto path = folders.temp() / "cut.wav";
  testing::write_cut_off_wav(path, {1, 2, 3}, 5);  // two more whole samples and a stray byte
  auto wav = WavReader::open(path);
  ASSERT_TRUE(wav.ok()) << wav.error();
  std::vector<std::int16_t> all(10);
  // Five whole samples are read and the stray byte is left out; the next read gives 0.
  EXPECT_EQ(wav.value().read_i16(all).value(), 5u);
  EXPECT_EQ(std::vector<std::int16_t>(all.begin(), all.begin() + 5),
            (std::vector<std::int16_t>{1, 2, 3, 0x0101, 0x0101}));
  EXPECT_EQ(wav.value().read_i16(all).value(), 0u);
}

TEST(WavReader, OpensOnlyRegularFilesWithoutWaiting) {
  testing::TempFolders folders;
  auto fifo = folders.temp() / "fifo.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto real = folders.temp() / "real.wav";
  testing::write_wav(real, {1});
  auto link = folders.temp() / "link.wav";
  std::filesystem::create_symlink(real, link);
  // A FIFO without a writer would hold a blocking open for good.
  auto opened = std::async(std::launch::async, [&] { return WavReader::open(fifo); });
  // If the open blocks, opening the write end lets it return. This matters because the future's
  // destructor waits for the task and would otherwise hang the test.
  if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));  // lets the open return
    FAIL() << "opening a FIFO waited";
  }
  auto fifo_answer = opened.get();
  EXPECT_EQ(fifo_answer.ok() ? "" : fifo_answer.error(), "not a recording file (not a regular file)");
  // A link to a readable WAV is refused even though its target opens.
  auto link_answer = WavReader::open(link);
  EXPECT_EQ(link_answer.ok() ? "" : link_answer.error(), "not a recording file (a symbolic link)");
  EXPECT_TRUE(WavReader::open(real).ok());
}

TEST(PathText, LossyTextAndQuotedLiterals) {
  // Invalid bytes become the replacement sequence while valid multi-byte characters pass through
  // unchanged.
  EXPECT_EQ(lossy_utf8("a\xff"
                       "b\xc3\xa9"),
            "a\xef\xbf\xbd"
            "b\xc3\xa9");
  EXPECT_EQ(lossy_utf8("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // a surrogate is not UTF-8
  // A truncated character is one replacement, up to the byte that cannot continue it.
  EXPECT_EQ(lossy_utf8("\xe2\x82"
                       "a"),
            "\xef\xbf\xbd"
            "a");
  // A sequence cut off at the end of the text is one replacement. One cut off by a new lead byte
  // is one replacement followed by the new character.
  EXPECT_EQ(lossy_utf8("\xf0\x9f\x98"), "\xef\xbf\xbd");
  EXPECT_EQ(lossy_utf8("\xf0\x9f\xe2\x82\xac"), "\xef\xbf\xbd\xe2\x82\xac");
  EXPECT_EQ(lossy_utf8("\xe0\x80\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // overlong: each byte
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));
  EXPECT_TRUE(is_valid_utf8("nemba_recording_1.wav"));
  EXPECT_EQ(quoted_literal("/tmp/a \"b\"\\c\n\x01.wav"), "\"/tmp/a \\\"b\\\"\\\\c\\n\\u{1}.wav\"");
}

}  // namespace
}  // namespace nemba
