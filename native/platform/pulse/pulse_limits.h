#pragma once
// Deadlines of every wait on the sound server, and the fragment size of our
// record streams.
#include <chrono>
#include <cstdint>

namespace nemba::platform::pulse {

constexpr std::chrono::milliseconds connect_timeout{3000};
constexpr std::chrono::milliseconds query_timeout{3000};
constexpr std::chrono::milliseconds stream_ready_timeout{3000};
constexpr std::chrono::milliseconds operation_timeout{2000};
// Blocks of 40 ms for both record streams (the server's default is about
// 2 s): few enough wake-ups for the server and us, short enough for the
// silence timing, the live tap's 100 ms frames and the mixer's reserve, and
// the same for the microphone and system audio, so that their blocks keep in
// step. A microphone stream asks for less when its blocks would not fit the
// callback's buffers.
constexpr uint32_t fragment_microseconds = 40000;

constexpr const char* client_name = "Nemba";

}  // namespace nemba::platform::pulse
