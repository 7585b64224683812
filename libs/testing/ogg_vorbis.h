#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace loam::testing {

struct OggVorbisOptions {
  float quality = 0.4f;  // libvorbisenc's VBR quality, -0.1 to 1
  // Written into the identification header in place of the true values, for streams no encoder makes.
  std::optional<std::uint32_t> header_sample_rate;
  std::optional<std::uint8_t> header_channels;
};

// Encodes interleaved 16-bit samples as one Ogg Vorbis stream through libvorbisenc. Failures abort the
// test program, as the other builders do.
std::vector<std::uint8_t> ogg_vorbis(std::span<const std::int16_t> samples, std::uint32_t channels,
                                     std::uint32_t sample_rate, const OggVorbisOptions& options = {});

// `frames` frames of a sine wave at `hertz`, the same on every channel, at amplitude `peak`.
std::vector<std::int16_t> sine_samples(std::uint64_t frames, std::uint32_t channels, std::uint32_t sample_rate,
                                       double hertz = 440, double peak = 12000);

}  // namespace loam::testing
