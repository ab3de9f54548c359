#pragma once
// Owns one libopus encoder: 48000 Hz, one channel, voice application.
#include <cstdint>
#include <span>

#include "lib/result.h"

struct OpusEncoder;

namespace nemba {

constexpr std::size_t opus_frame_samples = 2880;  // 60 ms at 48 kHz
constexpr std::size_t opus_max_packet_bytes = 4000;
constexpr std::int32_t opus_bitrate = 32000;

class OpusEncoderHandle {
 public:
  // "opus_encoder_create failed: code {}".
  static Result<OpusEncoderHandle> create();

  OpusEncoderHandle(OpusEncoderHandle&& other) noexcept;
  OpusEncoderHandle& operator=(OpusEncoderHandle&& other) noexcept;
  OpusEncoderHandle(const OpusEncoderHandle&) = delete;
  OpusEncoderHandle& operator=(const OpusEncoderHandle&) = delete;
  ~OpusEncoderHandle();

  // "opus set_bitrate failed: code {}".
  Result<void> set_bitrate(std::int32_t bits_per_second);
  // Voice signal. "opus set_signal failed: code {}".
  Result<void> set_signal();
  // One 2880-sample frame into out; answers the packet's length.
  // "expected 2880-sample frame, got {}", "opus_encode failed: code {}".
  Result<std::size_t> encode(std::span<const std::int16_t> frame, std::span<std::uint8_t> out);

 private:
  explicit OpusEncoderHandle(OpusEncoder* encoder) : encoder_(encoder) {}
  OpusEncoder* encoder_ = nullptr;
};

}  // namespace nemba
