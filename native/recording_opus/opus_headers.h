#pragma once
// The two header packets of an Ogg Opus stream: identification and comments.
#include <array>
#include <cstdint>
#include <optional>

namespace nemba {

constexpr std::uint16_t opus_pre_skip = 312;

// 19 bytes: "OpusHead", version 1, one channel, pre-skip 312, the source's
// sample rate, gain 0, mapping family 0.
std::array<std::uint8_t, 19> build_opus_head(std::uint32_t input_sample_rate);

// 29 bytes: "OpusTags", the vendor "nemba-desktop", no user comments.
std::array<std::uint8_t, 29> build_opus_tags();

// The stream's serial from the WAV's modification time (whole seconds since
// the epoch): its low 32 bits, or 0xCAFEBABE when it is unknown or before the epoch.
std::uint32_t ogg_serial_from_mtime(std::optional<std::int64_t> modified_seconds);

}  // namespace nemba
