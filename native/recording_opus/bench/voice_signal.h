/*
 * Produces a repeatable voice-like 16-bit test signal and writes it as a 48 kHz mono 16-bit PCM
 * WAV file. VoiceSignal keeps a sample index, an oscillator phase and a noise generator with a
 * fixed seed, so every instance yields the same sequence. write_voice_wav writes the 44-byte
 * header, then streams samples from one instance in one-second blocks.
 */
#pragma once
// A voice-like signal for the benchmarks, at 48 kHz: a gliding pitch with
// harmonics, syllable-rate swells, pauses and a little noise; and a 48 kHz
// mono 16-bit WAV file of it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace nemba::bench {

class VoiceSignal {
 public:
  std::int16_t next() {
    double t = static_cast<double>(index_++) / 48000.0;
    // Pitch glides between 100 and 180 Hz with a period of about 3.3 s. Accumulating phase_ below
    // keeps the wave continuous as the pitch changes.
    double pitch = 140.0 + 40.0 * std::sin(2 * M_PI * 0.3 * t);
    phase_ += 2 * M_PI * pitch / 48000.0;
    // A half-wave rectified 4 Hz sine gives syllable swells. It is silenced while t mod 7 s lies
    // in 5.5..7 s, which makes a 1.5 s pause.
    double swell = std::max(0.0, std::sin(2 * M_PI * 4.0 * t)) * (std::fmod(t, 7.0) < 5.5 ? 1.0 : 0.0);
    double v = swell * (6000 * std::sin(phase_) + 3000 * std::sin(2 * phase_) + 1500 * std::sin(3 * phase_)) +
               gauss_(noise_);
    return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
  }

 private:
  std::uint64_t index_ = 0;
  double phase_ = 0;
  std::mt19937 noise_{1};
  std::normal_distribution<double> gauss_{0.0, 300.0};
};

inline void write_voice_wav(const std::filesystem::path& path, std::uint64_t samples) {
  auto put_le = [](std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  std::string header = "RIFF";
  // The RIFF size counts the bytes after this field: 36 header bytes plus 2 per sample. For
  // example, 48000 samples give 96036.
  put_le(header, 36 + samples * 2, 4);
  header += "WAVEfmt ";
  put_le(header, 16, 4);
  put_le(header, 1, 2);
  put_le(header, 1, 2);
  put_le(header, 48000, 4);
  put_le(header, 96000, 4);
  put_le(header, 2, 2);
  put_le(header, 16, 2);
  header += "data";
  put_le(header, samples * 2, 4);
  std::ofstream out(path, std::ios::binary);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  VoiceSignal voice;
  std::vector<char> block;
  block.reserve(std::size_t{2} * 48000);
  for (std::uint64_t i = 0; i < samples;) {
    block.clear();
    for (int n = 0; n < 48000 && i < samples; ++n, ++i) {
      std::int16_t s = voice.next();
      block.push_back(static_cast<char>(s & 0xFF));
      block.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

}  // namespace nemba::bench
