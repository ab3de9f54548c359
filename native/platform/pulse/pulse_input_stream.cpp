// The input-stream layer over the sound server: devices and configurations
// from one server reading, streams as record streams opened on the device's
// source by name (never moved to another source).
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/input_devices.h"
#include "platform/input_stream/input_stream.h"
#include "platform/pulse/pulse_record_stream.h"

namespace nemba::audio {

// Destroying the Impl destroys the record stream, which disconnects and then stops its
// connection's thread.
struct InputStream::Impl {
  std::unique_ptr<platform::pulse::RecordStream> record;
};

InputStream::InputStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
InputStream::InputStream(InputStream&&) noexcept = default;
InputStream& InputStream::operator=(InputStream&&) noexcept = default;
InputStream::~InputStream() = default;

Result<void> InputStream::play() {
  // Uncorking starts delivery. It fails with a bad-state error once the stream is no longer ready,
  // for example after its device went away.
  int error = impl_->record->set_corked(false);
  if (error != 0) return fail(platform::pulse::error_text(error));
  return {};
}

Result<void> InputStream::pause() {
  int error = impl_->record->set_corked(true);
  if (error != 0) return fail(platform::pulse::error_text(error));
  return {};
}

Result<std::vector<Device>> input_devices() { return platform::read_input_devices(); }

std::optional<Device> default_input_device() { return platform::read_default_input_device(); }

Result<InputConfig> default_input_config(const Device& device) {
  return platform::read_default_input_config(device);
}

namespace {
using platform::pulse::RecordStream;

// The capture time is now minus the server's reported latency; with latency 0 both times are
// equal.
InputInfo info_for(std::chrono::microseconds latency) {
  InputInfo info;
  info.callback = std::chrono::steady_clock::now();
  info.capture = info.callback - latency;
  return info;
}

// `deliver(data, bytes, info)` hands one chunk to the caller's callback.
Result<InputStream> open_stream(const Device& device, const StreamFormat& stream_format,
                                pa_sample_format_t format,
                                std::function<void(const void*, std::size_t, const InputInfo&)> deliver,
                                ErrorCallback on_error) {
  // The channel count is narrowed to 8 bits here, so the check below tests the unnarrowed value
  // against PA_CHANNELS_MAX. A rejected spec fails before any connection is made.
  pa_sample_spec wanted{format, stream_format.sample_rate, static_cast<uint8_t>(stream_format.channels)};
  if (stream_format.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&wanted)) {
    return fail(platform::pulse::error_text(PA_ERR_INVALID));
  }
  const std::size_t frame_bytes = pa_frame_size(&wanted);
  // Example: max_block_samples 1000 with 2 channels gives 500 frames. With max_block_samples 0,
  // max_frames is 0 and the fragment keeps its default length.
  const std::size_t max_frames =
      stream_format.max_block_samples / std::max<std::size_t>(stream_format.channels, 1);
  // The server keeps to the fragment size it granted, which may exceed the
  // one asked for: larger chunks are handed over in pieces.
  const std::size_t max_bytes =
      stream_format.max_block_samples == 0 ? 0 : std::max<std::size_t>(max_frames, 1) * frame_bytes;
  RecordStream::Handlers handlers;
  // The duration of one max_bytes piece, added to each later piece's capture time. It is unused
  // when max_bytes is 0.
  const auto piece_time = std::chrono::microseconds(pa_bytes_to_usec(max_bytes, &wanted));
  handlers.on_data = [deliver = std::move(deliver), max_bytes, piece_time](
                         const void* data, std::size_t bytes, std::chrono::microseconds latency) {
    InputInfo info = info_for(latency);
    const auto* at = static_cast<const std::uint8_t*>(data);
    // Example: a 4400-byte chunk with max_bytes 4000 goes out as 4000 bytes, then 400 bytes. The
    // second piece's capture time is one piece_time later, and both share the callback time.
    while (max_bytes > 0 && bytes > max_bytes) {
      deliver(at, max_bytes, info);
      at += max_bytes;
      bytes -= max_bytes;
      info.capture += piece_time;
    }
    deliver(at, bytes, info);
  };
  // Shared so that both the failure and the loss handler can call it; an empty callback is
  // skipped.
  auto shared_error = std::make_shared<ErrorCallback>(std::move(on_error));
  handlers.on_failure = [shared_error](const std::string& description) {
    if (*shared_error) (*shared_error)(description);
  };
  // Samples that never reach the callback are a stream error too: the
  // recording's sample count no longer measures the device's rate.
  handlers.on_lost = [shared_error] {
    if (*shared_error) (*shared_error)(platform::kSamplesLostText);
  };
  auto impl = std::make_unique<InputStream::Impl>();
  // The RecordStream is built with its handlers before connecting, so they are in place before any
  // callback can run.
  impl->record = std::make_unique<RecordStream>(std::move(handlers));
  RecordStream& record = *impl->record;
  // Each step runs only if all before it succeeded. On failure the impl is destroyed, tearing down
  // whatever was already opened.
  int error = record.connect("nemba-pulse-in");
  if (error == 0) error = record.create("Nemba microphone", wanted);
  if (error == 0)
    error = record.start_recording(device.id, /*start_corked=*/true, /*follow_moves=*/false, max_frames);
  if (error == 0) error = record.wait_until_ready();
  if (error != 0) return fail(platform::pulse::error_text(error));
  return InputStream(std::move(impl));
}
}  // namespace

Result<InputStream> build_input_stream_f32(const Device& device, const StreamFormat& format,
                                           DataCallback<float> on_data, ErrorCallback on_error) {
  return open_stream(
      device, format, PA_SAMPLE_FLOAT32NE,
      [on_data = std::move(on_data)](const void* data, std::size_t bytes, const InputInfo& info) {
        // The byte count becomes a sample count: 4000 bytes give 1000 floats.
        on_data(static_cast<const float*>(data), bytes / sizeof(float), info);
      },
      std::move(on_error));
}

Result<InputStream> build_input_stream_i16(const Device& device, const StreamFormat& format,
                                           DataCallback<int16_t> on_data, ErrorCallback on_error) {
  return open_stream(
      device, format, PA_SAMPLE_S16NE,
      [on_data = std::move(on_data)](const void* data, std::size_t bytes, const InputInfo& info) {
        on_data(static_cast<const int16_t*>(data), bytes / sizeof(int16_t), info);
      },
      std::move(on_error));
}

Result<InputStream> build_input_stream_u16(const Device& device, const StreamFormat& format,
                                           DataCallback<uint16_t> on_data, ErrorCallback on_error) {
  // The server has no unsigned 16-bit format: record signed and offset.
  std::vector<uint16_t> unsigned_block;
  // The buffer lives in the lambda and is reused across blocks: reserve only spares early
  // reallocations, and resize grows it for larger blocks.
  unsigned_block.reserve(4096);
  return open_stream(
      device, format, PA_SAMPLE_S16NE,
      [on_data = std::move(on_data), unsigned_block = std::move(unsigned_block)](
          const void* data, std::size_t bytes, const InputInfo& info) mutable {
        const auto* samples = static_cast<const int16_t*>(data);
        std::size_t count = bytes / sizeof(int16_t);
        unsigned_block.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
          // Adding 32768 maps -32768..32767 onto 0..65535, so -32768 becomes 0 and 0 becomes
          // 32768. Widening to int32 keeps the sum from overflowing.
          unsigned_block[i] = static_cast<uint16_t>(static_cast<int32_t>(samples[i]) + 32768);
        }
        // The pointer is valid only during this call, since the next block overwrites the buffer.
        on_data(unsigned_block.data(), count, info);
      },
      std::move(on_error));
}

}  // namespace nemba::audio
