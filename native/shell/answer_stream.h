#pragma once
// The input stream a scheme answer is read from: it owns the answer's bytes
// (they are moved in, never copied) and answers asynchronous reads at once.
//
// WebKit reads a scheme answer 8 KiB at a time, each read asynchronous. A
// stream that completes every read on a later turn of the main loop (as a
// memory stream does) costs a turn per 8 KiB: 768 for a 6 MiB chunk of a
// recording, each waiting behind whatever else the loop has to do. This one
// answers the first read on the next turn and then a run of reads inside one
// turn, yielding to the loop between runs, so that a large answer neither
// waits on the loop nor holds it for long.
#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nemba::shell {

// A new stream (one reference, the caller's) over the bytes.
GInputStream* answer_stream_new(std::vector<std::uint8_t> bytes);
GInputStream* answer_stream_new(std::string bytes);

// How many reads one run completes before the stream yields to the main loop.
inline constexpr int answer_stream_reads_per_turn = 64;

}  // namespace nemba::shell
