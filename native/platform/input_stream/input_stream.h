#pragma once
// A small audio input-stream layer: list the input devices, read the default
// input configuration, and open an input stream on a device whose blocks of
// interleaved samples go to a data callback. Two builds share this header:
// nemba_platform_pulse (the sound server) and nemba_platform_fake (scripted
// by tests through fake/fake_capture_control.h).
//
// Monitor sources (what a sink plays) are not input devices here; system
// audio has its own path in nemba_capture.h.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"

namespace nemba::audio {

enum class SampleFormat { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

// "I8", "I16", ..., "F32", "F64".
const char* sample_format_name(SampleFormat format);

struct Device {
  std::string id;                   // the server's own name; streams open the device by it
  std::optional<std::string> name;  // human-readable name; none when it cannot be read
  bool has_inputs = false;
};

struct InputConfig {
  uint32_t sample_rate = 0;
  uint16_t channels = 0;
  SampleFormat format = SampleFormat::F32;
};

struct StreamFormat {
  uint16_t channels = 1;
  uint32_t sample_rate = 48000;
  // No block handed to the data callback holds more samples (0: any number).
  std::size_t max_block_samples = 0;
};

// Times of one block, on the steady clock.
struct InputInfo {
  std::chrono::steady_clock::time_point callback;  // when the block was handed over
  std::chrono::steady_clock::time_point capture;   // when its first frame was captured (estimated)
};

// `count` is the number of samples (frames × channels), interleaved.
template <class Sample>
using DataCallback = std::function<void(const Sample* samples, std::size_t count, const InputInfo& info)>;
// Called from the layer's own thread with a description of what went wrong.
// A stream whose device went away is paused before the call; no further
// blocks arrive.
using ErrorCallback = std::function<void(const std::string& description)>;

// A built stream starts paused. Destroying it stops it: once the destructor
// has returned, neither callback runs again. Data and error callbacks of one
// stream run on one thread, one at a time.
class InputStream {
 public:
  struct Impl;
  explicit InputStream(std::unique_ptr<Impl> impl);
  InputStream(InputStream&&) noexcept;
  InputStream& operator=(InputStream&&) noexcept;
  ~InputStream();

  Result<void> play();
  Result<void> pause();

 private:
  std::unique_ptr<Impl> impl_;
};

// Every input device, in the server's order. Fails when the server cannot be reached.
Result<std::vector<Device>> input_devices();
// The server's default source; none when there is none, when it is a monitor,
// or when the server cannot be reached.
std::optional<Device> default_input_device();
// The rate is the one our streams ask for (48000 Hz once the built-in
// microphone was pinned, else the device's own); the format is F32, which the
// server converts to from whatever the device delivers.
Result<InputConfig> default_input_config(const Device& device);

Result<InputStream> build_input_stream_f32(const Device& device, const StreamFormat& format,
                                           DataCallback<float> on_data, ErrorCallback on_error);
Result<InputStream> build_input_stream_i16(const Device& device, const StreamFormat& format,
                                           DataCallback<int16_t> on_data, ErrorCallback on_error);
Result<InputStream> build_input_stream_u16(const Device& device, const StreamFormat& format,
                                           DataCallback<uint16_t> on_data, ErrorCallback on_error);

}  // namespace nemba::audio
