#pragma once
// Script for the fake build (nemba_platform_fake): the server it pretends to
// talk to, failures, a gate that holds system-audio starts, the clock that
// stamps input blocks, and the "[Nemba]" log lines it would have sent to the
// system log. Everything here is process-wide; call reset() at the start of
// each test.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_stream/input_stream.h"
#include "platform/source_table.h"

namespace nemba::fake_capture {

// Defaults after reset(): reachable; one built-in microphone
// "builtin_mic" ("Built-in Microphone", internal, pci, 48000 Hz, 1 channel)
// as the default source; one sink "speakers" (monitor "speakers.monitor",
// 48000 Hz, 2 channels) as the default sink, its monitor listed as a source.
void reset();

void set_server(platform::ServerState server);
platform::ServerState server();
// An unreachable server answers every call as the real one would without a
// sound server; `pulse_error` is the connection error (PA_ERR_ACCESS = 1
// means access was refused, which reads as "denied").
void set_unreachable(int pulse_error);

// System-audio start failures, at the step the diagnostics text names.
enum class SysaudioStep { none, server, monitor, stream, connect, running };
void fail_sysaudio_start(SysaudioStep step, int status);

// While held, nemba_sysaudio_start blocks (before it succeeds or fails)
// until release_sysaudio_starts().
void hold_sysaudio_starts();
void release_sysaudio_starts();
// Waits until `count` starts are held; false on time-out.
bool wait_for_held_sysaudio_starts(std::size_t count, std::chrono::milliseconds timeout);

// Hands one buffer of interleaved float frames to every running capturer,
// on the calling thread (standing in for the server's thread).
void push_system_frames(const std::vector<float>& interleaved, uint16_t channels, uint32_t rate);
std::size_t live_sysaudio_capturers();     // created and not destroyed
std::size_t running_sysaudio_capturers();  // started and not stopped

// Input-stream failures: the error text of the call, none for success.
struct InputFailures {
  std::optional<std::string> list = std::nullopt;    // input_devices()
  std::optional<std::string> config = std::nullopt;  // default_input_config()
  std::optional<std::string> build = std::nullopt;   // build_input_stream_*()
  std::optional<std::string> play = std::nullopt;
  std::optional<std::string> pause = std::nullopt;
};
void set_input_failures(InputFailures failures);

struct OpenStream {
  std::string device_id;
  audio::StreamFormat format;
  audio::SampleFormat sample_type;  // F32, I16 or U16: the callback's type
  bool playing = false;
};
// Streams built and not yet destroyed, oldest first.
std::vector<OpenStream> open_streams();

// Hands one block to the newest playing stream, on the calling thread; false
// when no stream plays or the stream's sample type differs.
bool push_input_block(const std::vector<float>& samples);
bool push_input_block(const std::vector<int16_t>& samples);
bool push_input_block(const std::vector<uint16_t>& samples);
// Pauses the newest stream and calls its error callback; false without one.
bool raise_stream_error(const std::string& description);

// The clock that stamps InputInfo; steady_clock::now after reset().
void set_clock(std::function<std::chrono::steady_clock::time_point()> now);

std::vector<std::string> log_lines();
void clear_log_lines();

std::size_t mic_permission_requests();
// Connections opened to the server so far (each reading outside a session opens one).
std::size_t server_connections();

}  // namespace nemba::fake_capture
