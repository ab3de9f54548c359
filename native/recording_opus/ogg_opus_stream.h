#pragma once
// The Ogg Opus stream of one recording: its two header packets, then the
// signal (resampled to 48 kHz when it is not at that rate) in 60 ms packets,
// 16 to a page. What depends on where the recording ends waits until it
// does: the newest packet (the stream's last packet closes it, and may be the
// zero-padded rest) and the last resampled samples. Pushing the recording in
// pieces of any size gives the same bytes as pushing all of it at once.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lib/result.h"
#include "recording_opus/linear_resampler.h"
#include "recording_opus/ogg_page_writer.h"
#include "recording_opus/opus_encoder_handle.h"

namespace nemba {

// An encoder with the recordings' settings: 48 kHz mono voice at 32 kbit/s.
Result<OpusEncoderHandle> make_recording_encoder();

class OggOpusStream {
 public:
  // Writes the OpusHead page (naming `input_rate`) and the OpusTags page.
  // "ogg OpusHead write failed: {}", "ogg OpusTags write failed: {}".
  static Result<OggOpusStream> begin(OpusEncoderHandle encoder, std::uint32_t input_rate,
                                     std::uint32_t serial, OggPageWriter::Sink sink);

  // The next samples of the recording, at the input rate.
  // The encoder's errors, "ogg audio packet write failed: {}".
  Result<void> push(std::span<const std::int16_t> samples);
  // The recording has ended: writes the held-back packet and the rest, and
  // closes the stream. "ogg audio packet write failed: {}", "ogg tail packet
  // write failed: {}".
  Result<void> finish();

  std::uint64_t input_samples() const { return input_samples_; }

 private:
  OggOpusStream(OpusEncoderHandle encoder, std::uint32_t input_rate, std::uint32_t serial,
                OggPageWriter::Sink sink);
  Result<void> push_48k(std::span<const std::int16_t> samples);
  Result<void> encode_full_frame();
  // Writes the held-back packet, which ends the stream or not.
  Result<void> write_held(bool ends_stream);

  OpusEncoderHandle encoder_;
  OggPageWriter pages_;
  std::optional<LinearResampler> resampler_;  // for a recording not at 48 kHz
  std::vector<std::int16_t> resampled_;
  std::uint64_t input_samples_ = 0;
  std::array<std::int16_t, opus_frame_samples> frame_{};
  std::size_t filled_ = 0;
  std::uint64_t packets_ = 0;  // encoded; the newest of them is held back
  std::array<std::uint8_t, opus_max_packet_bytes> packet_{};
  std::array<std::uint8_t, opus_max_packet_bytes> held_{};
  std::size_t held_length_ = 0;
};

}  // namespace nemba
