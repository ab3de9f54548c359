/*
 * Turns a recording's 16-bit mono samples into an Ogg Opus stream. begin writes the two header
 * pages. push resamples to 48 kHz when needed, gathers samples into a fixed frame and encodes each
 * full frame. Each encoded packet is held back until a newer one exists or finish runs, so only
 * finish marks the end of the stream. finish drains the resampler, then writes the held packet and
 * any zero-padded partial frame as the last packet.
 */
#include "recording_opus/ogg_opus_stream.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "recording_opus/opus_headers.h"

namespace nemba {
namespace {
constexpr std::uint64_t packets_per_page = 16;
}  // namespace

// Fails with the first error among creating the encoder, setting the bitrate and setting the
// signal type.
Result<OpusEncoderHandle> make_recording_encoder() {
  auto created = OpusEncoderHandle::create();
  if (!created) return Error{created.error()};
  OpusEncoderHandle encoder = std::move(created).value();
  if (auto r = encoder.set_bitrate(opus_bitrate); !r) return Error{r.error()};
  if (auto r = encoder.set_signal(); !r) return Error{r.error()};
  return encoder;
}

OggOpusStream::OggOpusStream(OpusEncoderHandle encoder, std::uint32_t input_rate, std::uint32_t serial,
                             OggPageWriter::Sink sink)
    : encoder_(std::move(encoder)), pages_(serial, std::move(sink)) {
  // At 48 kHz no resampler exists, and push passes samples straight to push_48k.
  if (input_rate != opus_rate) resampler_.emplace(input_rate);
}

Result<OggOpusStream> OggOpusStream::begin(OpusEncoderHandle encoder, std::uint32_t input_rate,
                                           std::uint32_t serial, OggPageWriter::Sink sink) {
  OggOpusStream stream(std::move(encoder), input_rate, serial, std::move(sink));
  auto head = build_opus_head(input_rate);
  // Each header packet closes its own page with granule 0, before any audio.
  if (auto r = stream.pages_.write_packet(head, PacketEnd::end_of_page, 0); !r)
    return fail(fmt::format("ogg OpusHead write failed: {}", r.error()));
  auto tags = build_opus_tags();
  if (auto r = stream.pages_.write_packet(tags, PacketEnd::end_of_page, 0); !r)
    return fail(fmt::format("ogg OpusTags write failed: {}", r.error()));
  return stream;
}

Result<void> OggOpusStream::push(std::span<const std::int16_t> samples) {
  // Counts samples at the input rate, before any resampling.
  input_samples_ += samples.size();
  if (!resampler_) return push_48k(samples);
  resampled_.clear();
  resampler_->push(samples, resampled_);
  return push_48k(resampled_);
}

Result<void> OggOpusStream::push_48k(std::span<const std::int16_t> samples) {
  while (!samples.empty()) {
    // Fills only the frame's free room and loops the rest of the span into the next frame, so
    // where push calls split the input never changes the frames.
    std::size_t take = std::min(samples.size(), opus_frame_samples - filled_);
    std::copy_n(samples.begin(), take, frame_.begin() + static_cast<std::ptrdiff_t>(filled_));
    filled_ += take;
    samples = samples.subspan(take);
    if (filled_ == opus_frame_samples) {
      if (auto r = encode_full_frame(); !r) return r;
    }
  }
  return {};
}

Result<void> OggOpusStream::encode_full_frame() {
  auto length = encoder_.encode(frame_, packet_);
  if (!length) return Error{length.error()};
  filled_ = 0;
  // A newer packet exists now, so the held one does not end the stream.
  if (packets_ > 0) {
    if (auto r = write_held(false); !r) return r;
  }
  // packet_ is overwritten by the next encode, so the packet is kept in held_ until its successor
  // or finish decides how it ends.
  std::copy_n(packet_.begin(), length.value(), held_.begin());
  held_length_ = length.value();
  ++packets_;
  return {};
}

Result<void> OggOpusStream::write_held(bool ends_stream) {
  const std::uint64_t k = packets_;  // the held packet is the k-th
  // Every 16th packet closes its page: packets 1..16 share the first audio page, and 17..32 share
  // the next.
  PacketEnd end = ends_stream                 ? PacketEnd::end_of_stream
                  : k % packets_per_page == 0 ? PacketEnd::end_of_page
                                              : PacketEnd::normal;
  // A granule of k frames is the position just past the last sample of packet k.
  if (auto r = pages_.write_packet(std::span(held_).first(held_length_), end, k * opus_frame_samples); !r)
    return fail(fmt::format("ogg audio packet write failed: {}", r.error()));
  return {};
}

Result<void> OggOpusStream::finish() {
  // The resampler's last outputs, known only now, may complete further frames and so write held
  // packets.
  if (resampler_) {
    resampled_.clear();
    resampler_->finish(resampled_);
    if (auto r = push_48k(resampled_); !r) return r;
  }
  if (filled_ == 0) {
    // An empty frame with no packets encoded means no audio was pushed at all.
    if (packets_ == 0) return fail("no audio to encode");
    return write_held(true);
  }
  if (packets_ > 0) {
    if (auto r = write_held(false); !r) return r;
  }
  // The rest, padded with zeros to a whole frame, ends the stream.
  std::fill(frame_.begin() + static_cast<std::ptrdiff_t>(filled_), frame_.end(), std::int16_t{0});
  auto length = encoder_.encode(frame_, packet_);
  if (!length) return Error{length.error()};
  filled_ = 0;
  // The tail packet ends one frame past the held one, however much of it is padding.
  const std::uint64_t granule = (packets_ + 1) * opus_frame_samples;
  if (auto r =
          pages_.write_packet(std::span(packet_).first(length.value()), PacketEnd::end_of_stream, granule);
      !r)
    return fail(fmt::format("ogg tail packet write failed: {}", r.error()));
  return {};
}

}  // namespace nemba
