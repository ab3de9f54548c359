#pragma once
// Deadlines of every wait on the sound server, and the fragment size of our
// record streams.
#include <chrono>
#include <cstdint>

namespace nemba::platform::pulse {

constexpr std::chrono::milliseconds kConnectTimeout{3000};
constexpr std::chrono::milliseconds kQueryTimeout{3000};
constexpr std::chrono::milliseconds kStreamReadyTimeout{3000};
constexpr std::chrono::milliseconds kOperationTimeout{2000};
// Blocks of 10 ms; the server's default is about 2 s.
constexpr uint32_t kFragmentMicroseconds = 10000;

constexpr const char* kClientName = "Nemba";

}  // namespace nemba::platform::pulse
