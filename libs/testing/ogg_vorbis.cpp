/*
 * Encodes 16-bit samples held in memory into the bytes of an Ogg Vorbis stream, and makes sine
 * samples to feed it. The three header packets go out first on pages of their own; then the
 * samples pass in chunks through libvorbis's analysis, and Encoder::drain moves finished packets
 * into libogg and completed pages into the output. A write of zero samples ends the stream, after
 * which the last pages are flushed.
 */
#include "testing/ogg_vorbis.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace loam::testing {

namespace {

[[noreturn]] void abort_with(const char* what) {
  std::fprintf(stderr, "ogg_vorbis: %s\n", what);
  std::abort();
}

void append_page(std::vector<std::uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

struct Encoder {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};

  // Clears in the reverse of the setup: the block refers to the dsp state and that to the info, so
  // each goes before what it refers to.
  ~Encoder() {
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }

  void drain(std::vector<std::uint8_t>& out) {
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) append_page(out, page);
      }
    }
  }
};

}  // namespace

std::vector<std::uint8_t> ogg_vorbis(std::span<const std::int16_t> samples, std::uint32_t channels,
                                     std::uint32_t sample_rate, const OggVorbisOptions& options) {
  if (channels == 0 || samples.size() % channels != 0) abort_with("samples do not fill whole frames");
  Encoder e;
  vorbis_info_init(&e.info);
  if (vorbis_encode_init_vbr(&e.info, static_cast<long>(channels), static_cast<long>(sample_rate), options.quality) !=
      0) {
    abort_with("libvorbisenc refused the format");
  }
  vorbis_comment_init(&e.comment);
  vorbis_analysis_init(&e.dsp, &e.info);
  vorbis_block_init(&e.dsp, &e.block);
  ogg_stream_init(&e.stream, 1);

  ogg_packet identification, comment, codebooks;
  vorbis_analysis_headerout(&e.dsp, &e.comment, &identification, &comment, &codebooks);
  // Patches a copy of the packet: byte 11 is the channel count and bytes 12 to 15 the sample rate,
  // low byte first, so 44100 is written 44 AC 00 00. The audio is still encoded with the true
  // values.
  std::vector<unsigned char> id_bytes(identification.packet, identification.packet + identification.bytes);
  if (options.header_channels) id_bytes.at(11) = *options.header_channels;
  if (options.header_sample_rate) {
    for (int i = 0; i < 4; ++i)
      id_bytes.at(12 + i) = static_cast<unsigned char>(*options.header_sample_rate >> (8 * i));
  }
  identification.packet = id_bytes.data();
  ogg_stream_packetin(&e.stream, &identification);
  ogg_stream_packetin(&e.stream, &comment);
  ogg_stream_packetin(&e.stream, &codebooks);

  std::vector<std::uint8_t> out;
  // Forces the headers out even when they do not fill a page, since Vorbis audio must begin on a
  // fresh page.
  ogg_page page;
  while (ogg_stream_flush(&e.stream, &page) != 0) append_page(out, page);

  constexpr std::size_t kChunkFrames = 1024;
  const std::size_t frames = samples.size() / channels;
  for (std::size_t start = 0; start < frames; start += kChunkFrames) {
    const std::size_t count = std::min(kChunkFrames, frames - start);
    float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
      for (std::uint32_t c = 0; c < channels; ++c) {
        // Goes from interleaved samples to one buffer per channel, scaled to between -1 and just
        // under 1: 16384 becomes 0.5.
        buffer[c][i] = static_cast<float>(samples[(start + i) * channels + c]) / 32768.0f;
      }
    }
    vorbis_analysis_wrote(&e.dsp, static_cast<int>(count));
    e.drain(out);
  }
  // Zero marks the end of the input; without it the encoder would hold back its last blocks.
  vorbis_analysis_wrote(&e.dsp, 0);
  e.drain(out);
  while (ogg_stream_flush(&e.stream, &page) != 0) append_page(out, page);
  return out;
}

std::vector<std::int16_t> sine_samples(std::uint64_t frames, std::uint32_t channels, std::uint32_t sample_rate,
                                       double hertz, double peak) {
  std::vector<std::int16_t> out;
  out.reserve(frames * channels);
  for (std::uint64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(sample_rate);
    // The value is rounded but not clamped, so `peak` must stay within the range of 16 bits.
    const auto value = static_cast<std::int16_t>(std::lround(peak * std::sin(2 * std::numbers::pi * hertz * t)));
    for (std::uint32_t c = 0; c < channels; ++c) out.push_back(value);
  }
  return out;
}

}  // namespace loam::testing
