/*
 * Exercises the recording file helpers against real files in temporary folders: chunked and whole
 * reads, size lookups, cleanup of one recording with its namesakes, and the listing and removal of
 * orphaned recordings. Each test builds a Folders, whose RecordingFolders names the app data
 * folder, its recordings subfolder and the temp folder as the folders a recording may sit in. A
 * refused path gives one reason string that shows up in the size error and in every helper's log
 * line. Log output is checked by capturing stdout or stderr around the calls.
 */
#include "recording/recording_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lib/tests/test_files.h"

namespace nemba {
namespace {

namespace fs = std::filesystem;
using testing::TempFolders;

// Members initialise in declaration order, and that order is needed: recordings is built from
// temp, and allowed is built from both.
struct Folders {
  TempFolders temp;
  fs::path recordings = temp.app_data() / "recordings";
  RecordingFolders allowed{{temp.app_data(), recordings, temp.temp()}};
  Folders() { fs::create_directories(recordings); }
};

// Copies the bytes into a string so results compare against literals, embedded NUL bytes included.
std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(RecordingFiles, ChunkReads) {
  Folders f;
  auto file = f.recordings / "nemba_recording_1.ogg";
  std::ofstream(file, std::ios::binary) << "0123456789";
  struct Case {
    std::uint64_t offset;
    std::uint32_t length;
    std::string bytes;
  };
  // Reads stop at the end of the file: offset 4 with length 100 on a 10-byte file gives six bytes.
  // An offset at or past the end, a zero length, and offset ~0 (where offset + length would wrap)
  // all give nothing.
  const Case cases[] = {{4, 100, "456789"}, {0, 10, "0123456789"}, {0, 3, "012"}, {9, 5, "9"},
                        {10, 5, ""},        {11, 5, ""},           {4, 0, ""},    {~0ull, 5, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(read_recording_file_chunk(file, c.offset, c.length, f.allowed)), c.bytes)
        << c.offset << "+" << c.length;
  }

  // Written straight into the temp folder, which is one of the allowed folders.
  auto big = f.temp.temp() / "nemba_recording_2.wav";
  testing::write_bytes(big, max_chunk_bytes + 1000);
  // The 20 MiB request is capped at max_chunk_bytes. From offset 2000 of a file max_chunk_bytes +
  // 1000 long, only max_chunk_bytes - 1000 remain, so the end of the file wins over the cap.
  EXPECT_EQ(read_recording_file_chunk(big, 0, 20 * 1024 * 1024, f.allowed).size(), max_chunk_bytes);
  EXPECT_EQ(read_recording_file_chunk(big, 2000, 20 * 1024 * 1024, f.allowed).size(), max_chunk_bytes - 1000);

  auto missing = f.recordings / "nemba_recording_3.ogg";
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(read_recording_file_chunk(missing, 0, 10, f.allowed).empty());
  // OS failures are logged as the system message followed by "(os error N)".
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Recording] chunk open failed " + missing.string() +
                                                          ": No such file or directory (os error 2)\n");
}

TEST(RecordingFiles, WholeReadsAndSizes) {
  Folders f;
  auto file = f.recordings / "nemba_recording_1.wav";
  // The explicit length keeps the NUL byte; a plain literal would end the string at it.
  std::ofstream(file, std::ios::binary) << std::string("ab\0cd", 5);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(text_of(read_recording_file(file, f.allowed)), std::string("ab\0cd", 5));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[Recording] Read 5 bytes from " + file.string() + "\n");
  // recording_file_size returns an expected-like result: value() holds the byte count, error()
  // holds the message.
  EXPECT_EQ(recording_file_size(file, f.allowed).value(), 5u);

  auto missing = f.recordings / "nemba_recording_2.wav";
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(read_recording_file(missing, f.allowed).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Recording] Failed to read file " + missing.string() +
                                                          ": No such file or directory (os error 2)\n");
  EXPECT_EQ(recording_file_size(missing, f.allowed).error(),
            "failed to stat " + missing.string() + ": No such file or directory (os error 2)");
}

TEST(RecordingFiles, PathsOutsideRecordingFilesAreRefused) {
  Folders f;
  fs::path elsewhere = f.temp.root() / "elsewhere";
  fs::create_directories(elsewhere);
  auto target = elsewhere / "secret.txt";
  testing::write_bytes(target, 2000);
  auto link = f.recordings / "nemba_recording_5.wav";
  fs::create_symlink(target, link);
  auto hard_link =
      f.recordings / "nemba_recording_14.wav";  // the same file as `target`, read by its second name
  fs::create_hard_link(target, hard_link);
  auto folder = f.recordings / "nemba_recording_6.wav";
  fs::create_directory(folder);
  auto fifo = f.recordings / "nemba_recording_13.wav";  // a read would wait for a writer for good
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto lookalike = f.recordings / "nemba_recording_x7.wav";
  auto outside = elsewhere / "nemba_recording_8.wav";
  auto upper = f.recordings / "nemba_recording_9.WAV";
  auto nested = f.recordings / "sub" / "nemba_recording_10.wav";
  fs::create_directories(nested.parent_path());
  for (const auto& p : {lookalike, outside, upper, nested}) testing::write_bytes(p, 2000);

  // Each reason names the rule the path breaks. The name must be nemba_recording_, digits only,
  // then a lower-case .wav, .ogg or .m4a. The file must sit directly in an allowed folder, so a
  // subfolder, or a ".." route that ends in one, is refused. It must also be a regular file,
  // neither a symbolic link nor a file with a second hard link. The symlink's own name passes, so
  // it is refused for being a link.
  const std::pair<fs::path, std::string> cases[] = {
      {target, "not a recording file (the name is not nemba_recording_<digits>.wav, .ogg or .m4a)"},
      {outside, "not a recording file (outside the recording folders)"},
      {nested, "not a recording file (outside the recording folders)"},
      {f.recordings / ".." / "recordings" / "sub" / "nemba_recording_10.wav",
       "not a recording file (outside the recording folders)"},
      {lookalike, "not a recording file (the name is not nemba_recording_<digits>.wav, .ogg or .m4a)"},
      {upper, "not a recording file (the name is not nemba_recording_<digits>.wav, .ogg or .m4a)"},
      {link, "not a recording file (a symbolic link)"},
      {hard_link, "not a recording file (a hard link)"},
      {folder, "not a recording file (not a regular file)"},
      {fifo, "not a recording file (not a regular file)"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    // Sizes report a refusal as "failed to stat <path>: <reason>", the same form as an OS error.
    EXPECT_EQ(recording_file_size(path, f.allowed).error(),
              "failed to stat " + path.string() + ": " + reason);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(read_recording_file(path, f.allowed).empty());
    EXPECT_TRUE(read_recording_file_chunk(path, 0, 100, f.allowed).empty());
    // Cleanup refuses the path too, so the loop below can check that nothing was deleted.
    cleanup_recording_file(path, f.allowed);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Recording] Failed to read file " + path.string() + ": " + reason), std::string::npos)
        << err;
    EXPECT_NE(err.find("[Recording] chunk open failed " + path.string() + ": " + reason), std::string::npos)
        << err;
    EXPECT_NE(err.find("[Recording] failed to clean up " + path.string() + ": " + reason), std::string::npos)
        << err;
  }
  // Every refused path survived cleanup, including the hard link and the FIFO.
  for (const auto& p : {target, hard_link, lookalike, outside, upper, nested, folder, fifo})
    EXPECT_TRUE(fs::exists(p)) << p;
  // is_symlink, not exists, because exists follows the link to its target.
  EXPECT_TRUE(fs::is_symlink(link));

  // The same file reached through its real folders is a recording file.
  auto real = f.temp.temp() / "nemba_recording_11.m4a";
  testing::write_bytes(real, 3);
  // A "." component does not count as a subfolder, so the file directly in the temp folder is
  // accepted.
  EXPECT_EQ(recording_file_size(f.temp.temp() / "." / "nemba_recording_11.m4a", f.allowed).value(), 3u);
  // The app data folder itself is allowed: the absent file gets the OS error, not a refusal.
  EXPECT_EQ(recording_file_size(f.temp.app_data() / "nemba_recording_12.ogg", f.allowed).error(),
            "failed to stat " + (f.temp.app_data() / "nemba_recording_12.ogg").string() +
                ": No such file or directory (os error 2)");
}

TEST(RecordingFiles, CleanupRemovesTheRecordingWithItsNamesakes) {
  Folders f;
  auto ogg = f.recordings / "nemba_recording_1.ogg";
  auto wav = f.recordings / "nemba_recording_1.wav";
  auto m4a = f.recordings / "nemba_recording_1.m4a";
  auto other = f.recordings / "nemba_recording_2.wav";
  for (const auto& p : {ogg, wav, m4a, other}) testing::write_bytes(p, 10);

  ::testing::internal::CaptureStdout();
  // Removing the Ogg also removes the WAV of the same stem, but not the M4A of that stem nor
  // another stem. The main file is logged first, then each sibling in quotes.
  cleanup_recording_file(ogg, f.allowed);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[Recording] cleaned up " + ogg.string() +
                                                          "\n[Recording] cleaned up sibling \"" +
                                                          wav.string() + "\"\n");
  EXPECT_FALSE(fs::exists(ogg));
  EXPECT_FALSE(fs::exists(wav));
  EXPECT_TRUE(fs::exists(m4a));
  EXPECT_TRUE(fs::exists(other));

  // A path that is gone: the failure is logged and the namesakes still go.
  auto gone = f.recordings / "nemba_recording_3.wav";
  auto gone_ogg = f.recordings / "nemba_recording_3.ogg";
  testing::write_bytes(gone_ogg, 10);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The main file's failure is logged to stderr, and the sibling is still removed.
  cleanup_recording_file(gone, f.allowed);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Recording] failed to clean up " + gone.string() + ": No such file or directory (os error 2)\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[Recording] cleaned up sibling \"" + gone_ogg.string() + "\"\n");
  EXPECT_FALSE(fs::exists(gone_ogg));
}

// One Ogg page: header type, granule position and body (serial, sequence
// number and checksum left at 0).
std::string ogg_page(std::uint8_t type, std::uint64_t granule, const std::string& body) {
  // A 27-byte header: "OggS", version 0, the type byte, an 8-byte little-endian granule, 12 zero
  // bytes for serial, sequence and checksum, then the segment count before the lacing table.
  std::string page = std::string("OggS\0", 5) + static_cast<char>(type);
  testing::put_le(page, granule, 8);
  page += std::string(12, '\0');
  // Lacing values: a 1000-byte body gives 255, 255, 255, 235 (four segments). A body that is a
  // multiple of 255 ends with a 0 entry, e.g. 255 gives 255, 0.
  std::string table(body.size() / 255, static_cast<char>(255));
  table += static_cast<char>(body.size() % 255);
  page += static_cast<char>(table.size());
  return page + table + body;
}

// An Ogg Opus stream of `seconds` after a pre-skip of 312 samples.
std::string ogg_opus_stream(double seconds) {
  // Version 1 and one channel, then the 2-byte pre-skip and the 4-byte input rate, then three zero
  // bytes for output gain and mapping family.
  std::string head = "OpusHead\x01\x01";
  testing::put_le(head, 312, 2);
  testing::put_le(head, 48000, 4);
  head += std::string(3, '\0');
  // The final granule includes the pre-skip: 5 s gives 312 + 240000 = 240312, so subtracting the
  // pre-skip yields exactly 5.0 s.
  const auto end = static_cast<std::uint64_t>(312 + seconds * 48000);
  // The head page carries the beginning-of-stream flag 0x02, and the last page carries
  // end-of-stream 0x04 with the final granule. The middle data page sits at half of it.
  return ogg_page(0x02, 0, head) + ogg_page(0, 0, "OpusTags") + ogg_page(0, end / 2, std::string(1000, 'a')) +
         ogg_page(0x04, end, std::string(300, 'b'));
}

TEST(RecordingFiles, OrphanListing) {
  Folders f;
  const fs::path& rec = f.recordings;
  const fs::path tmp = f.temp.temp();
  auto now = std::chrono::system_clock::now();
  auto wav = [](const fs::path& p, std::size_t samples, std::uint32_t rate, std::int64_t mtime) {
    testing::write_wav(p, std::vector<std::int16_t>(samples, 1), rate);
    testing::set_mtime(p, mtime);
  };
  auto blob = [](const fs::path& p, std::size_t size, std::int64_t mtime) {
    testing::write_bytes(p, size);
    testing::set_mtime(p, mtime);
  };
  // old is 40 seconds back; most files get a distinct offset from it so the sort order in the
  // listing is fixed.
  const std::int64_t old = testing::seconds_ago(40);
  // A WAV of 1 MB and an Ogg of 8000 bytes of one recording: listed once, as the Ogg.
  wav(rec / "nemba_recording_1.wav", 500000, 48000, old);
  blob(rec / "nemba_recording_1.ogg", 8000, old - 5);
  // Size limit.
  blob(rec / "nemba_recording_2.ogg", 1023, old);
  blob(rec / "nemba_recording_3.ogg", 1024, old - 10);
  // Age limit; a time in the future passes.
  wav(rec / "nemba_recording_4.wav", 1000, 16000, testing::seconds_ago(10));
  wav(rec / "nemba_recording_5.wav", 1000, 16000, testing::seconds_ago(40));
  wav(rec / "nemba_recording_6.wav", 1000, 16000, testing::seconds_ago(-3600));
  // Unreadable header: estimated; empty data chunk: left out.
  blob(rec / "nemba_recording_7.wav", 2000, old - 20);
  testing::write_wav_bytes(rec / "nemba_recording_8.wav", std::string(2000, '\0'), [] {
    testing::WavLayout layout;
    layout.data_bytes_in_header = 0;
    return layout;
  }());
  testing::set_mtime(rec / "nemba_recording_8.wav", old);
  // Equal times in both folders: the recordings folder's is kept.
  wav(rec / "nemba_recording_9.wav", 24000, 24000, old - 30);
  wav(tmp / "nemba_recording_9.wav", 24000, 24000, old - 30);
  // Of two WAVs of one stem the newer one wins.
  wav(rec / "nemba_recording_10.wav", 24000, 24000, old - 50);
  wav(tmp / "nemba_recording_10.wav", 48000, 24000, old - 40);
  // Not recordings.
  blob(rec / "nemba_recording_11.WAV", 5000, old);
  blob(rec / "nemba_recording_12.m4a", 5000, old);
  blob(rec / "notes.wav", 5000, old);
  fs::create_directory(rec / "nemba_recording_13.ogg");
  fs::create_symlink(rec / "nemba_recording_3.ogg", tmp / "nemba_recording_14.ogg");
  // Cut off by a crash: the header tells 1 s, the file holds 1.5 s and a stray byte;
  // or the header was never brought up to date at all.
  testing::write_cut_off_wav(rec / "nemba_recording_15.wav", std::vector<std::int16_t>(16000, 1), 16001,
                             16000);
  testing::set_mtime(rec / "nemba_recording_15.wav", old - 60);
  testing::write_cut_off_wav(rec / "nemba_recording_16.wav", {}, 32000, 16000);
  testing::set_mtime(rec / "nemba_recording_16.wav", old - 70);
  // An Ogg Opus stream is as long as its last page says; one cut short, or
  // that is no stream, is estimated from its size.
  std::ofstream(rec / "nemba_recording_17.ogg", std::ios::binary) << ogg_opus_stream(5.0);
  testing::set_mtime(rec / "nemba_recording_17.ogg", old - 80);
  const std::string stream = ogg_opus_stream(5.0);
  std::ofstream(rec / "nemba_recording_18.ogg", std::ios::binary) << stream.substr(0, stream.size() - 1);
  testing::set_mtime(rec / "nemba_recording_18.ogg", old - 90);
  // Changed in the last 30 s, but before this program started: left by an
  // earlier run, so listed (file 4 changed since the start, so not).
  const auto program_started = now - std::chrono::seconds(20);
  wav(rec / "nemba_recording_19.wav", 2000, 16000, testing::seconds_ago(25));

  // The listing takes the folders to scan, the allowed folders, the current time and the program's
  // start time, which together decide the age cut.
  auto listed = list_orphaned_recordings({rec, tmp}, f.allowed, now, program_started);
  struct Expected {
    fs::path path;
    std::uint64_t size;
    double duration;
    std::uint32_t rate;
  };
  // Sorted newest modification first: the future-dated file 6, then 19 (25 s ago), 5 (40 s), then
  // old minus growing offsets. A WAV's size is a 44-byte header plus 2 bytes per sample, so 1000
  // samples give 2044.
  const Expected expected[] = {
      {rec / "nemba_recording_6.wav", 2044, 1000 / 16000.0, 16000},
      {rec / "nemba_recording_19.wav", 4044, 2000 / 16000.0, 16000},
      {rec / "nemba_recording_5.wav", 2044, 1000 / 16000.0, 16000},
      {rec / "nemba_recording_1.ogg", 8000, 2.0, 48000},
      {rec / "nemba_recording_3.ogg", 1024, 0.256, 48000},
      {rec / "nemba_recording_7.wav", 2000, 0.0, 44100},
      {rec / "nemba_recording_9.wav", 48044, 1.0, 24000},
      {tmp / "nemba_recording_10.wav", 96044, 2.0, 24000},
      {rec / "nemba_recording_15.wav", 48045, 1.5, 16000},
      {rec / "nemba_recording_16.wav", 32044, 1.0, 16000},
      {rec / "nemba_recording_17.ogg", stream.size(), 5.0, 48000},
      {rec / "nemba_recording_18.ogg", stream.size() - 1, (stream.size() - 1) / 4000.0, 48000},
  };
  // The Ogg estimate is 4000 bytes a second: 8000 bytes give 2.0 s and 1024 give 0.256 s. File 2,
  // at 1023 bytes, falls under the 1024-byte floor. File 7's unreadable header gives 0.0 s at
  // 44100 Hz.
  ASSERT_EQ(listed.size(), std::size(expected));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(listed[i].file_path, expected[i].path.string());
    EXPECT_EQ(listed[i].file_size, expected[i].size);
    // Cut-off WAVs are measured from the file size: file 15 has 48045 - 44 = 48001 data bytes, so
    // 24000 whole samples at 16000 Hz make 1.5 s, and the stray byte is dropped. File 16's 32000
    // bytes make 1.0 s.
    EXPECT_DOUBLE_EQ(listed[i].duration_sec, expected[i].duration);
    EXPECT_EQ(listed[i].sample_rate, expected[i].rate);
  }
  // listed[3] is the Ogg of recording 1. Its time is that Ogg's own (old - 5, not the WAV's), in
  // seconds times 1000.
  EXPECT_EQ(listed[3].modified_ms, static_cast<std::uint64_t>(old - 5) * 1000);
  // JSON keys are camelCase, and a whole-number duration is still written as 2.0.
  EXPECT_EQ(to_json(listed[3]).dump(), "{\"filePath\":\"" + (rec / "nemba_recording_1.ogg").string() +
                                           "\",\"fileSize\":8000,\"durationSec\":2.0,\"sampleRate\":48000,"
                                           "\"modifiedMs\":" +
                                           std::to_string((old - 5) * 1000) + "}");
}

TEST(RecordingFiles, OrphanCleanupDeletesEveryRecordingFileOfTheFolders) {
  Folders f;
  const fs::path data = f.temp.app_data();
  const fs::path tmp = f.temp.temp();
  // Direct children of any of the folders passed, whatever their size or age.
  const fs::path deleted[] = {data / "nemba_recording_1.wav", f.recordings / "nemba_recording_2.ogg",
                              f.recordings / "nemba_recording_3.wav", tmp / "nemba_recording_4.ogg"};
  for (const auto& p : deleted) testing::write_bytes(p, 1);  // any size, any age
  // Kept: an upper-case extension, an M4A, a file in a subfolder, another name, and a file in a
  // folder that is not passed.
  const fs::path kept[] = {f.recordings / "nemba_recording_5.WAV", f.recordings / "nemba_recording_6.m4a",
                           f.recordings / "sub" / "nemba_recording_7.wav", tmp / "other.wav",
                           f.temp.root() / "nemba_recording_8.wav"};
  fs::create_directories(f.recordings / "sub");
  for (const auto& p : kept) testing::write_bytes(p, 1);
  fs::create_directory(f.recordings / "nemba_recording_9.ogg");
  fs::create_symlink(f.temp.root() / "nemba_recording_8.wav", tmp / "nemba_recording_10.wav");

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The recordings folder twice: visited once.
  EXPECT_EQ(cleanup_orphaned_recording_files({data, f.recordings, tmp, f.recordings / "."}, f.allowed), 4u);
  // The count, 4, covers only removed files. The directory named like a recording is skipped
  // without a log line; the symlink is kept and reported.
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  for (const auto& p : deleted) {
    EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_NE(out.find("[Recording] cleaned up orphan artifact \"" + p.string() + "\"\n"), std::string::npos)
        << out;
  }
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::is_directory(f.recordings / "nemba_recording_9.ogg"));
  EXPECT_TRUE(fs::is_symlink(tmp / "nemba_recording_10.wav"));
  EXPECT_EQ(err, "[Recording] failed to clean up orphan artifact \"" +
                     (tmp / "nemba_recording_10.wav").string() +
                     "\": not a recording file (a symbolic link)\n");
}

}  // namespace
}  // namespace nemba
