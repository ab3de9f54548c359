/*
 * Checks the recorder's timing arithmetic on fixed clock readings: active time with pauses left
 * out, the silence reading and millisecond conversion, and the JSON shape of a finished recording.
 */
#include <gtest/gtest.h>

#include "recording/recording_result.h"
#include "recording/recording_timing.h"
#include "recording/wall_clock.h"

namespace nemba {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Turns test seconds into a monotonic time 1000 s past the clock's epoch, so at(0) is not the
// default time point.
MonotonicClock::time_point at(double secs) {
  return MonotonicClock::time_point{} +
         std::chrono::duration_cast<MonotonicClock::duration>(std::chrono::duration<double>(secs + 1000.0));
}

TEST(RecordingTiming, PausesAreLeftOutOfTheActiveTime) {
  RecordingTiming t;
  timing_started(t, at(0));
  // Paused from 10 to 20 s: active time at 25 is 25 − 10 = 15, and taking it at 30 gives 30 − 10 =
  // 20 and clears the start.
  timing_paused(t, at(10));
  timing_paused(t, at(15));  // keeps the first pause
  timing_resumed(t, at(20));
  EXPECT_DOUBLE_EQ(active_secs(t, at(25)), 15.0);  // a reading leaves the record alone
  EXPECT_DOUBLE_EQ(take_active_secs(t, at(30)), 20.0);
  EXPECT_FALSE(t.started_at);

  // Stop while paused: the open pause counts as paused.
  timing_started(t, at(0));
  // Starting again resets the pause total left over from the previous run.
  EXPECT_EQ(t.paused_total, MonotonicClock::duration::zero());
  timing_paused(t, at(4));
  // An open pause counts up to the reading: 7 − (7 − 4) = 4.
  EXPECT_DOUBLE_EQ(active_secs(t, at(7)), 4.0);
  EXPECT_DOUBLE_EQ(take_active_secs(t, at(9)), 4.0);
  EXPECT_FALSE(t.paused_at);

  // Resume without a pause changes nothing; a stop without start is 0.
  timing_started(t, at(0));
  timing_resumed(t, at(3));
  EXPECT_EQ(t.paused_total, MonotonicClock::duration::zero());
  EXPECT_DOUBLE_EQ(take_active_secs(t, at(5.5)), 5.5);
  // The previous take cleared the start, so a second take reads 0.
  EXPECT_DOUBLE_EQ(take_active_secs(t, at(6)), 0.0);
}

TEST(SilenceSeconds, AnswersZeroInEveryDoubtfulCase) {
  struct Case {
    bool recording, paused;
    std::uint64_t last, now;
    double expected;
  };
  // 12.5 is 1,012,500 − 1,000,000 ms; each other row breaks one condition and must read 0.
  const Case cases[] = {
      {true, false, 1'000'000, 1'012'500, 12.5}, {false, false, 1'000'000, 1'012'500, 0.0},  // idle
      {true, true, 1'000'000, 1'012'500, 0.0},                                               // paused
      {true, false, 0, 1'012'500, 0.0},                                             // no loud block yet
      {true, false, 1'000'000, 999'000, 0.0},                                       // clock behind
      {true, false, 1'000'000, 1'000'000, 0.0},  {true, false, 1'000'000, 0, 0.0},  // clock before 1970
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(silence_seconds(c.recording, c.paused, c.last, c.now), c.expected)
        << c.last << " " << c.now;
  // A time before the epoch clamps to 0 instead of wrapping to a huge unsigned value.
  EXPECT_EQ(unix_millis(std::chrono::system_clock::time_point{} - seconds(5)), 0u);
  EXPECT_EQ(unix_millis(std::chrono::system_clock::time_point{} + milliseconds(1234)), 1234u);
}

TEST(RecordingResultJson, KeysInOrderAndPathMadeValidText) {
  // 336044 bytes is the 44-byte header plus 3.5 s × 48000 samples × 2 bytes.
  RecordingResult r{"/tmp/nemba_recording_1.wav", 3.5, 336044, 48000};
  EXPECT_EQ(
      to_json(r).dump(),
      R"({"filePath":"/tmp/nemba_recording_1.wav","durationSec":3.5,"fileSize":336044,"sampleRate":48000})");
  // Valid multi-byte sequences survive, and each of the two bytes that are not valid UTF-8 becomes
  // its own replacement sequence.
  r.file_path = "/tmp/caf\xC3\xA9/\xFF\xFEx.wav";
  EXPECT_EQ(to_json(r)["filePath"], "/tmp/caf\xC3\xA9/\xEF\xBF\xBD\xEF\xBF\xBDx.wav");
}

}  // namespace
}  // namespace nemba
