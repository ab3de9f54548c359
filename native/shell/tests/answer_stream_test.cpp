/*
 * Tests answer_stream, which is a GInputStream over bytes or text. Synchronous reads should return
 * the bytes in order and then 0. Asynchronous reads should be answered in runs per main-loop turn,
 * and a cancelled read should fail with CANCELLED. Reader chains asynchronous reads the way a page
 * loader would.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "lib/gobject_ref.h"
#include "shell/answer_stream.h"

namespace nemba::shell {
namespace {

// Because 251 does not divide 256 or 8192, a block that is skipped, repeated or shifted produces
// different bytes, so the comparison catches it.
std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(i % 251);
  return bytes;
}

// Reads the way WebKit reads a scheme answer: 8 KiB at a time, the next read
// asked for from the callback of the one before, until a read answers 0.
struct Reader {
  GInputStream* stream = nullptr;
  std::array<std::uint8_t, 8192> buffer{};
  std::vector<std::uint8_t> received;
  int reads = 0;
  bool ended = false;
  std::string error;

  // Every read uses the same buffer, which is safe because on_read copies the bytes out before it
  // starts the next read.
  void next() {
    g_input_stream_read_async(stream, buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, nullptr, on_read,
                              this);
  }
  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Reader*>(data);
    GError* raw = nullptr;
    // A negative n records the error, 0 marks the end, and a positive n appends and chains. For
    // example, 20000 bytes arrive as 8192, 8192 and 3616, and then a 0.
    gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &raw);
    GErrorOwner failure(raw);
    ++self->reads;
    if (n < 0) {
      self->error = failure->message;
      self->ended = true;
    } else if (n == 0) {
      self->ended = true;
    } else {
      self->received.insert(self->received.end(), self->buffer.begin(), self->buffer.begin() + n);
      self->next();
    }
  }
};

TEST(AnswerStream, ReadsGiveTheBytesInOrderThenTheEnd) {
  // The sizes cover an immediate end, a single byte, exactly one full buffer, and a size that
  // needs a partial third read.
  for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(8192), std::size_t(20000)}) {
    GObjectRef<GInputStream> stream(answer_stream_new(pattern(size)));
    std::vector<std::uint8_t> read;
    std::array<std::uint8_t, 8192> buffer{};
    for (;;) {
      gssize n = g_input_stream_read(stream.get(), buffer.data(), buffer.size(), nullptr, nullptr);
      ASSERT_GE(n, 0);
      if (n == 0) break;
      read.insert(read.end(), buffer.begin(), buffer.begin() + n);
    }
    EXPECT_EQ(read, pattern(size)) << size << " bytes";
  }
}

TEST(AnswerStream, AsynchronousReadsCompleteARunInOneTurnOfTheLoop) {
  // 6 MiB in 8 KiB reads: 768 reads and the end. The first is answered on the
  // next turn, then runs of answer_stream_reads_per_turn at a time.
  const std::size_t size = std::size_t(6) * 1024 * 1024;
  GObjectRef<GInputStream> stream(answer_stream_new(pattern(size)));
  Reader reader;
  reader.stream = stream.get();
  reader.next();
  // Nothing is answered inside next() itself, so the first callback can only arrive from the loop.
  EXPECT_EQ(reader.reads, 0);
  g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(reader.reads, 1 + answer_stream_reads_per_turn);
  int turns = 1;
  while (!reader.ended && turns < 10000) {
    g_main_context_iteration(nullptr, TRUE);
    ++turns;
  }
  ASSERT_TRUE(reader.ended);
  EXPECT_EQ(reader.error, "");
  EXPECT_EQ(reader.received, pattern(size));
  // 6 MiB / 8192 gives 768 reads with data, plus one read that returns 0.
  EXPECT_EQ(reader.reads, 769);
  // With the turn cap above, this bounds the number of loop turns to about one per run of reads,
  // plus the first turn and the end.
  EXPECT_LE(turns, 769 / answer_stream_reads_per_turn + 2);
}

TEST(AnswerStream, TextAnswersAndCancelledReads) {
  GObjectRef<GInputStream> stream(answer_stream_new(std::string("{\"ok\":true}")));
  std::array<char, 64> buffer{};
  // 11 is the length of the JSON text, which is returned in a single read.
  EXPECT_EQ(g_input_stream_read(stream.get(), buffer.data(), buffer.size(), nullptr, nullptr), 11);
  EXPECT_EQ(std::string(buffer.data(), 11), "{\"ok\":true}");

  GObjectRef<GInputStream> cancelled(answer_stream_new(pattern(100)));
  GObjectRef<GCancellable> cancel(g_cancellable_new());
  // The cancellable is cancelled before the read starts, so the read returns -1 without giving any
  // bytes.
  g_cancellable_cancel(cancel.get());
  GError* raw = nullptr;
  EXPECT_EQ(g_input_stream_read(cancelled.get(), buffer.data(), buffer.size(), cancel.get(), &raw), -1);
  GErrorOwner error(raw);
  EXPECT_TRUE(g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED));
}

}  // namespace
}  // namespace nemba::shell
