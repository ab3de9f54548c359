// Scripted input streams: built on the fake server's sources; blocks come
// from push_input_block on the test's thread.
#include <algorithm>

#include "platform/fake/fake_state.h"
#include "platform/input_devices.h"
#include "platform/server_access.h"

namespace nemba::fake_capture {

// One record per built stream: build() fills only the data callback matching `facts.sample_type`,
// so push() checks the type before calling a slot; `on_error` may be empty.
struct FakeInputStream {
  OpenStream facts;  // `playing` under delivery_mutex()
  audio::DataCallback<float> on_f32;
  audio::DataCallback<int16_t> on_i16;
  audio::DataCallback<uint16_t> on_u16;
  audio::ErrorCallback on_error;
};

namespace {
// The newest stream (playing only, when asked); call with delivery_mutex() held.
FakeInputStream* newest_stream(bool playing_only) {
  // Lock order is delivery_mutex() first, then state().mutex, as in open_streams,
  // raise_stream_error and ~Impl; `playing` is read here under the delivery mutex the caller
  // holds.
  std::lock_guard lock(state().mutex);
  const auto& streams = state().streams;
  // Walks back from the end because streams are kept oldest first; with an empty vector `i-- > 0`
  // is false at once. With three streams where only the first plays, i = 2 and 1 are skipped and
  // streams[0] is returned.
  for (std::size_t i = streams.size(); i-- > 0;) {
    if (!playing_only || streams[i]->facts.playing) return streams[i];
  }
  return nullptr;
}

// Both times in InputInfo get the same instant from the scripted clock.
audio::InputInfo stamp() {
  std::function<std::chrono::steady_clock::time_point()> clock;
  {
    std::lock_guard lock(state().mutex);
    clock = state().clock;
  }
  // The clock is copied under the lock and called after it is released, so a test clock runs
  // without state().mutex held.
  auto now = clock();
  return audio::InputInfo{now, now};
}

template <class Sample>
bool push(const std::vector<Sample>& samples, audio::SampleFormat type,
          audio::DataCallback<Sample> FakeInputStream::*callback) {
  // Held through the callback so ~Impl, which takes the same mutex, cannot unregister and free the
  // stream mid-call; a callback that calls play, pause or destroys a stream would block on it.
  std::lock_guard delivery(delivery_mutex());
  FakeInputStream* stream = newest_stream(true);
  // Pushing floats to an I16 stream, for example, returns false and calls nothing.
  if (stream == nullptr || stream->facts.sample_type != type) return false;
  (stream->*callback)(samples.data(), samples.size(), stamp());
  return true;
}

// Copies the scripted failure of one call, chosen by member pointer; nullopt means success. It is
// not cleared here, so every later call fails until set_input_failures() or reset().
std::optional<std::string> scripted(std::optional<std::string> InputFailures::*call) {
  std::lock_guard lock(state().mutex);
  return state().input_failures.*call;
}
}  // namespace

// Returns a copy taken under both locks, so the caller sees a consistent snapshot.
std::vector<OpenStream> open_streams() {
  std::lock_guard delivery(delivery_mutex());
  std::lock_guard lock(state().mutex);
  std::vector<OpenStream> streams;
  for (FakeInputStream* stream : state().streams) streams.push_back(stream->facts);
  return streams;
}

bool push_input_block(const std::vector<float>& samples) {
  return push(samples, audio::SampleFormat::F32, &FakeInputStream::on_f32);
}
bool push_input_block(const std::vector<int16_t>& samples) {
  return push(samples, audio::SampleFormat::I16, &FakeInputStream::on_i16);
}
bool push_input_block(const std::vector<uint16_t>& samples) {
  return push(samples, audio::SampleFormat::U16, &FakeInputStream::on_u16);
}

bool raise_stream_error(const std::string& description) {
  std::lock_guard delivery(delivery_mutex());
  FakeInputStream* stream = newest_stream(false);
  if (stream == nullptr) return false;
  // Marked paused before the error callback runs, so later pushes skip this stream; the newest
  // stream is chosen even if it was already paused.
  stream->facts.playing = false;
  if (stream->on_error) stream->on_error(description);
  return true;
}

}  // namespace nemba::fake_capture

namespace nemba::audio {
using fake_capture::FakeInputStream;
using fake_capture::InputFailures;

// Owns the stream record; the destructor body runs before the unique_ptr frees it, so the raw
// pointer leaves state().streams while still valid.
struct InputStream::Impl {
  std::unique_ptr<FakeInputStream> stream;
  ~Impl() {
    std::lock_guard delivery(fake_capture::delivery_mutex());
    std::lock_guard lock(fake_capture::state().mutex);
    auto& streams = fake_capture::state().streams;
    streams.erase(std::remove(streams.begin(), streams.end(), stream.get()), streams.end());
  }
};

InputStream::InputStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
InputStream::InputStream(InputStream&&) noexcept = default;
InputStream& InputStream::operator=(InputStream&&) noexcept = default;
InputStream::~InputStream() = default;

// The scripted failure is checked before any change, so a failing play() leaves `playing` false.
Result<void> InputStream::play() {
  if (auto error = fake_capture::scripted(&InputFailures::play)) return fail(*error);
  std::lock_guard delivery(fake_capture::delivery_mutex());
  impl_->stream->facts.playing = true;
  return {};
}

Result<void> InputStream::pause() {
  if (auto error = fake_capture::scripted(&InputFailures::pause)) return fail(*error);
  std::lock_guard delivery(fake_capture::delivery_mutex());
  impl_->stream->facts.playing = false;
  return {};
}

// Lists the devices read from the fake server, unless a list failure is scripted.
Result<std::vector<Device>> input_devices() {
  if (auto error = fake_capture::scripted(&InputFailures::list)) return fail(*error);
  return platform::read_input_devices();
}

std::optional<Device> default_input_device() { return platform::read_default_input_device(); }

Result<InputConfig> default_input_config(const Device& device) {
  if (auto error = fake_capture::scripted(&InputFailures::config)) return fail(*error);
  return platform::read_default_input_config(device);
}

namespace {
// Checks run in order: scripted build failure, server reachability (error text from the reading),
// then that the device exists; only a stream passing all three is registered.
Result<InputStream> open_stream(const Device& device, const StreamFormat& format, SampleFormat type,
                                std::unique_ptr<FakeInputStream> stream) {
  if (auto error = fake_capture::scripted(&InputFailures::build)) return fail(*error);
  platform::ServerReading reading = platform::read_server();
  if (reading.error != 0) return fail(reading.error_text);
  if (!platform::config_of(reading.state, device)) return fail("No such entity");
  // Streams start paused; a test must call play() before push_input_block() reaches them.
  stream->facts = fake_capture::OpenStream{device.id, format, type, false};
  auto impl = std::make_unique<InputStream::Impl>();
  impl->stream = std::move(stream);
  {
    std::lock_guard lock(fake_capture::state().mutex);
    fake_capture::state().streams.push_back(impl->stream.get());
  }
  return InputStream(std::move(impl));
}

// The member pointer chooses which of the three callback slots receives `on_data`.
template <class Sample>
Result<InputStream> build(const Device& device, const StreamFormat& format, SampleFormat type,
                          DataCallback<Sample> FakeInputStream::*slot, DataCallback<Sample> on_data,
                          ErrorCallback on_error) {
  auto stream = std::make_unique<FakeInputStream>();
  (*stream).*slot = std::move(on_data);
  stream->on_error = std::move(on_error);
  return open_stream(device, format, type, std::move(stream));
}
}  // namespace

Result<InputStream> build_input_stream_f32(const Device& device, const StreamFormat& format,
                                           DataCallback<float> on_data, ErrorCallback on_error) {
  return build(device, format, SampleFormat::F32, &FakeInputStream::on_f32, std::move(on_data),
               std::move(on_error));
}

Result<InputStream> build_input_stream_i16(const Device& device, const StreamFormat& format,
                                           DataCallback<int16_t> on_data, ErrorCallback on_error) {
  return build(device, format, SampleFormat::I16, &FakeInputStream::on_i16, std::move(on_data),
               std::move(on_error));
}

Result<InputStream> build_input_stream_u16(const Device& device, const StreamFormat& format,
                                           DataCallback<uint16_t> on_data, ErrorCallback on_error) {
  return build(device, format, SampleFormat::U16, &FakeInputStream::on_u16, std::move(on_data),
               std::move(on_error));
}

}  // namespace nemba::audio
