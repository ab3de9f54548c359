/*
 * Wraps one libopus encoder in a move-only owner. create() builds it, the setters adjust it
 * through opus_encoder_ctl, and encode() turns exactly one 2880-sample frame into a packet. Every
 * failure comes back as a Result carrying the libopus code, not as an exception.
 */
#include "recording_opus/opus_encoder_handle.h"

#include <opus.h>

#include <climits>
#include <utility>

#include <fmt/format.h>

namespace nemba {

Result<OpusEncoderHandle> OpusEncoderHandle::create() {
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
  // An encoder returned together with a failing code is destroyed before the error is reported, so
  // neither check alone lets it escape.
  if (encoder == nullptr || error != OPUS_OK) {
    if (encoder != nullptr) opus_encoder_destroy(encoder);
    return fail(fmt::format("opus_encoder_create failed: code {}", error));
  }
  return OpusEncoderHandle(encoder);
}

// The moved-from handle is left null, so its destructor and any later assignment skip
// opus_encoder_destroy.
OpusEncoderHandle::OpusEncoderHandle(OpusEncoderHandle&& other) noexcept
    : encoder_(std::exchange(other.encoder_, nullptr)) {}

OpusEncoderHandle& OpusEncoderHandle::operator=(OpusEncoderHandle&& other) noexcept {
  if (this != &other) {
    // The encoder held now is released before the other's is taken; self-assignment is skipped so
    // an encoder in use is never destroyed.
    if (encoder_ != nullptr) opus_encoder_destroy(encoder_);
    encoder_ = std::exchange(other.encoder_, nullptr);
  }
  return *this;
}

OpusEncoderHandle::~OpusEncoderHandle() {
  if (encoder_ != nullptr) opus_encoder_destroy(encoder_);
}

Result<void> OpusEncoderHandle::set_bitrate(std::int32_t bits_per_second) {
  int code = opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(bits_per_second));
  if (code != OPUS_OK) return fail(fmt::format("opus set_bitrate failed: code {}", code));
  return {};
}

Result<void> OpusEncoderHandle::set_signal() {
  int code = opus_encoder_ctl(encoder_, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
  if (code != OPUS_OK) return fail(fmt::format("opus set_signal failed: code {}", code));
  return {};
}

Result<std::size_t> OpusEncoderHandle::encode(std::span<const std::int16_t> frame,
                                              std::span<std::uint8_t> out) {
  // Only 60 ms frames are accepted here, one of the frame sizes libopus allows.
  if (frame.size() != opus_frame_samples)
    return fail(fmt::format("expected {}-sample frame, got {}", opus_frame_samples, frame.size()));
  // opus_encode takes an int capacity, so a larger buffer is clamped to INT_MAX instead of
  // wrapping negative.
  auto capacity = static_cast<opus_int32>(std::min<std::size_t>(out.size(), INT_MAX));
  opus_int32 length =
      opus_encode(encoder_, frame.data(), static_cast<int>(frame.size()), out.data(), capacity);
  // A negative length is a libopus error code; otherwise it is the packet's byte count in out.
  if (length < 0) return fail(fmt::format("opus_encode failed: code {}", length));
  return static_cast<std::size_t>(length);
}

}  // namespace nemba
