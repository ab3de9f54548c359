/*
 * Exercises the recorder's file handling against the bytes on disk. It covers the header WavWriter
 * writes at creation, keeps current while recording and finalises at the end. It also covers how
 * WavReader counts samples when that header was never updated, the refusal to overwrite, the
 * unique names create_recording_file picks, and header_repair's rate check and in-place rewrite.
 * Most tests reread the file with read_bytes or wav_samples, so they check what a reader would see
 * rather than the writer's own state.
 */
#include <gtest/gtest.h>

#include "recording/header_repair.h"
#include "recording/recording_file.h"
#include "recording/tests/test_support.h"
#include "recording/wav_reader.h"
#include "recording/wav_writer.h"

namespace nemba {
namespace {

using namespace testing_support;

TEST(WavWriter, HeaderStartsEmptyAndIsFinalisedWithSizes) {
  ScratchDir dir;
  auto path = dir.path() / "a.wav";
  auto writer = WavWriter::create_new(path, 48000);
  ASSERT_TRUE(writer) << writer.error();
  auto fresh = read_bytes(path);
  ASSERT_EQ(fresh.size(), 44u);
  // The fresh header matches wav_header with no data, so both its RIFF size and its data size are
  // 0.
  auto expected = wav_header(48000, 0);
  EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), expected.begin()));
  EXPECT_EQ(std::string(fresh.begin(), fresh.begin() + 4), "RIFF");
  EXPECT_EQ(u32_at(fresh, 4), 0u);
  EXPECT_EQ(u32_at(fresh, 24), 48000u);
  // A byte rate of 96000 is 48000 samples per second × 2 bytes for one 16-bit channel.
  EXPECT_EQ(u32_at(fresh, 28), 96000u);

  // Writes samples −500 through 499, which is 2000 bytes of data.
  for (int i = 0; i < 1000; ++i) writer.value()->write_sample(static_cast<std::int16_t>(i - 500));
  ASSERT_TRUE(writer.value()->finalize());
  auto bytes = read_bytes(path);
  ASSERT_EQ(bytes.size(), 44u + 2000u);
  // The RIFF size counts everything after its own 8-byte tag and size field.
  EXPECT_EQ(u32_at(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(u32_at(bytes, 40), 2000u);
  auto samples = wav_samples(path);
  EXPECT_EQ(samples.front(), -500);
  EXPECT_EQ(samples.back(), 499);
}

TEST(WavWriter, SizesAreKeptUpToDateWhileRecording) {
  ScratchDir dir;
  auto path = dir.path() / "a.wav";
  auto writer = WavWriter::create_new(path, 8000);
  ASSERT_TRUE(writer);
  // Five seconds at 8 kHz, never finalised: as a crash would leave it.
  for (int i = 0; i < 40000; ++i) writer.value()->write_sample(1);
  auto bytes = read_bytes(path);
  // 40000 samples at 8 kHz are 80000 bytes. The header must already describe at least 32000 of
  // them (two seconds) and never more than has been written.
  std::uint32_t data = u32_at(bytes, 40);
  EXPECT_GE(data, 2u * 16000u);         // at least two seconds described
  EXPECT_LE(44u + data, bytes.size());  // never more than is on disk
  // 36 is the header bytes after the RIFF size field, 44 − 8, so the two sizes must move together.
  EXPECT_EQ(u32_at(bytes, 4), data + 36);
}

TEST(WavWriter, AFileLeftBeforeTheFirstSizeUpdateOpensWithItsSamples) {
  ScratchDir dir;
  auto path = dir.path() / "a.wav";
  auto writer = WavWriter::create_new(path, 48000);
  ASSERT_TRUE(writer);
  // Under a second: written out, but the header still says nothing.
  for (int i = 0; i < 40000; ++i) writer.value()->write_sample(static_cast<std::int16_t>(i));
  auto bytes = read_bytes(path);
  // Both sizes are still 0 here, so the reader has to count the samples from the file length.
  ASSERT_EQ(u32_at(bytes, 4), 0u);
  ASSERT_GT(bytes.size(), 44u);
  auto wav = WavReader::open(path);
  ASSERT_TRUE(wav.ok()) << wav.error();
  EXPECT_EQ(wav.value().header().sample_count(), (bytes.size() - 44) / 2);
}

TEST(WavWriter, NeverTruncatesAnExistingFile) {
  ScratchDir dir;
  auto path = dir.path() / "a.wav";
  { std::ofstream(path) << "keep me"; }
  auto writer = WavWriter::create_new(path, 48000);
  ASSERT_FALSE(writer);
  // The error text carries the OS error number, 17 for a file that already exists.
  EXPECT_EQ(writer.error(), "File exists (os error 17)");
  // Still 7 bytes, so the existing content was left untouched.
  EXPECT_EQ(read_bytes(path).size(), 7u);
}

TEST(RecordingFile, StartsInTheSameSecondGetDistinctFiles) {
  ScratchDir dir;
  { std::ofstream(dir.path() / "nemba_recording_1700000002.ogg") << "compressed"; }
  auto first = create_recording_file(dir.path(), 1700000000, 48000);
  auto second = create_recording_file(dir.path(), 1700000000, 48000);
  auto third = create_recording_file(dir.path(), 1700000000, 48000);
  ASSERT_TRUE(first && second && third);
  // A collision moves the name to the next free second rather than adding a suffix.
  EXPECT_EQ(first.value().path.filename(), "nemba_recording_1700000000.wav");
  EXPECT_EQ(second.value().path.filename(), "nemba_recording_1700000001.wav");
  EXPECT_EQ(third.value().path.filename(), "nemba_recording_1700000003.wav");

  // A missing folder is reported as an error, not created.
  auto missing = create_recording_file(dir.path() / "gone", 1, 48000);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(HeaderRepair, RateCheckTable) {
  struct Case {
    std::uint32_t header;
    std::uint64_t samples;
    double active;
    std::optional<std::uint32_t> expected;
  };
  // The measured rate is samples divided by active seconds: 480000 / 10 = 48000, 160000 / 10 =
  // 16000, and the second row measures 46000.
  const Case cases[] = {
      {44100, 480000, 10.0, 48000},         // measured 48000, ratio 1.088
      {48000, 460000, 10.0, std::nullopt},  // nearest 44100 but ratio 0.958
      {48000, 160000, 10.0, 16000},         // a 16 kHz device labelled 48 kHz
      {48000, 480000, 10.0, std::nullopt},  // agrees
      {48000, 100000, 1.0, std::nullopt},   // too short to judge
      {48000, 0, 10.0, std::nullopt},       // no samples
      {0, 480000, 10.0, std::nullopt},      // no header rate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(corrected_rate(c.header, c.samples, c.active), c.expected) << c.header << " " << c.samples;
  }
  // 46050 lies 1950 from both 44100 and 48000.
  EXPECT_EQ(nearest_standard_rate(46050), 44100u);  // the tie goes to the lower rate
  EXPECT_EQ(nearest_standard_rate(46000), 44100u);
  // 3000 maps up to 8000 and 90000 down to 48000.
  EXPECT_EQ(nearest_standard_rate(3000), 8000u);
  EXPECT_EQ(nearest_standard_rate(90000), 48000u);
}

TEST(HeaderRepair, RewritesRateAndByteRateOnly) {
  ScratchDir dir;
  auto path = dir.path() / "a.wav";
  {
    auto writer = WavWriter::create_new(path, 44100);
    ASSERT_TRUE(writer);
    for (int i = 0; i < 100; ++i) writer.value()->write_sample(static_cast<std::int16_t>(i));
    ASSERT_TRUE(writer.value()->finalize());
  }
  auto before = read_bytes(path);
  ASSERT_TRUE(rewrite_wav_sample_rate(path, 48000));
  auto after = read_bytes(path);
  ASSERT_EQ(before.size(), after.size());
  EXPECT_EQ(u32_at(after, 24), 48000u);
  EXPECT_EQ(u32_at(after, 28), 96000u);
  // Only bytes 24 to 31, the sample rate and the byte rate, may differ.
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i >= 24 && i < 32) continue;
    ASSERT_EQ(before[i], after[i]) << i;
  }

  auto missing = rewrite_wav_sample_rate(dir.path() / "none.wav", 48000);
  ASSERT_FALSE(missing);
  // Failures to open carry an "open:" prefix before the OS text.
  EXPECT_EQ(missing.error(), "open: No such file or directory (os error 2)");
  { std::ofstream(dir.path() / "short.wav") << "RIFF"; }
  auto short_file = rewrite_wav_sample_rate(dir.path() / "short.wav", 48000);
  ASSERT_FALSE(short_file);
  // A 4-byte file fails while reading the block_align field.
  EXPECT_EQ(short_file.error(), "read block_align: failed to fill whole buffer");
}

}  // namespace
}  // namespace nemba
