// The output callback's mix of a full house of 64 positional mono voices into one 1,024-frame stereo
// buffer at 48 kHz, against its bar of a twentieth of the buffer's playing time; and decoding a
// 30-second stereo Ogg Vorbis file beside libvorbisfile alone on the same bytes.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <array>
#include <chrono>
#include <cstring>

#include "audio/mixer.h"
#include "audio/sound_loading.h"
#include "testing/ogg_vorbis.h"

namespace {

using namespace loam;

constexpr std::uint32_t kOutputRate = 48'000;
constexpr std::size_t kFrames = 1024;
// 1e9 makes the whole product a double; 1024 / 48,000 in integers would be 0. The buffer plays for
// about 21.33 ms.
constexpr double kBarNanoseconds = 1e9 * kFrames / kOutputRate / 20;  // 1.07 ms

void BM_FillOutput64Voices(benchmark::State& state) {
  // Ten seconds at 44.1 kHz: the voices step by 0.91875 and interpolate.
  auto sound = Shared<DecodedSound>::make(DecodedSound{testing::sine_samples(441'000, 1, 44'100), 1, 44'100});
  std::vector<Voice> voices;
  // The voices share one decoded sound and stand on an 8 by 8 grid at height 1, x from -4 to 3 and
  // z from 0 to 7; voice 10 is at x = -2, z = 1.
  for (int i = 0; i < 64; ++i) {
    voices.push_back(Voice{.position = VoicePosition{static_cast<double>(i % 8) - 4, 1, static_cast<double>(i / 8), 32},
                           .sound = sound,
                           .step = 44'100.0 / kOutputRate,
                           .volume = 0.5f});
  }
  std::vector<float> mix(kFrames * 2);
  const ListenerPosition listener{0.5, 1.5, 0.5, 0.3f};
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    audio::fill_output(voices, mix, 2, 1.0f, 0.8f, 0.9f, listener);
    benchmark::DoNotOptimize(mix.data());
    // Rewinds before the 441,000 samples run out, so that no voice ends. A buffer moves a voice by
    // 1024 * 0.91875 = 940.8 samples, so this happens after about 426 buffers. The voices start
    // together with equal steps, so the first one speaks for them all.
    if (voices.front().play_position > 400'000) {
      for (Voice& voice : voices) voice.play_position = 0;
    }
  }
  const double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  const double per_buffer = elapsed / static_cast<double>(state.iterations());
  state.counters["ns_per_buffer"] = per_buffer;
  // Below 1 the mix keeps within its bar; the time includes the rewinds.
  state.counters["of_bar"] = per_buffer / kBarNanoseconds;
  // With fewer voices the later buffers would cost less and the mean would mislead, so the run is
  // reported as an error.
  if (voices.size() != 64) state.SkipWithError("voices ended during the run");
}
BENCHMARK(BM_FillOutput64Voices);

// Encoded on the first call and then kept, so both decoders get identical bytes.
const Bytes& thirty_seconds() {
  static const Bytes bytes = testing::ogg_vorbis(testing::sine_samples(30 * 44'100, 2, 44'100), 2, 44'100);
  return bytes;
}

void report_seconds(benchmark::State& state) {
  // kIsRate divides by the measured time: 10 iterations in half a second give 600 seconds of sound
  // per second.
  state.counters["sound_seconds_per_second"] =
      benchmark::Counter(30.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DecodeSound30sStereo(benchmark::State& state) {
  const Bytes& bytes = thirty_seconds();
  for (auto _ : state) {
    auto sound = audio::decode_sound(bytes);
    if (!sound) state.SkipWithError(sound.error().to_string().c_str());
    benchmark::DoNotOptimize(sound->samples.data());
  }
  report_seconds(state);
}
BENCHMARK(BM_DecodeSound30sStereo)->Unit(benchmark::kMillisecond);

// libvorbisfile from memory into a scratch buffer: the floor of the decode path.
void BM_DecodeBareVorbisfile30sStereo(benchmark::State& state) {
  const Bytes& bytes = thirty_seconds();
  struct Source {
    const Bytes* bytes;
    std::size_t at;
  };
  // Follows fread's contract: it returns whole items and 0 at the end. With 100 bytes left, size 1
  // and count 4096 give 100, then 0. The null seek callback makes the stream unseekable, so it is
  // read straight through.
  const ov_callbacks callbacks{[](void* out, std::size_t size, std::size_t count, void* s) -> std::size_t {
                                 auto* source = static_cast<Source*>(s);
                                 const std::size_t items = std::min(count, (source->bytes->size() - source->at) / size);
                                 if (items == 0) return 0;
                                 std::memcpy(out, source->bytes->data() + source->at, items * size);
                                 source->at += items * size;
                                 return items;
                               },
                               nullptr, nullptr, nullptr};
  std::array<char, 8192> scratch{};
  for (auto _ : state) {
    // A new source each iteration starts again at byte 0.
    Source source{&bytes, 0};
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) state.SkipWithError("cannot open");
    int link = 0;
    while (ov_read(&file, scratch.data(), scratch.size(), 0, 2, 1, &link) > 0) benchmark::DoNotOptimize(scratch.data());
    // Frees the decoder state that each iteration's open allocates, so setup and teardown count
    // towards the measured time.
    ov_clear(&file);
  }
  report_seconds(state);
}
BENCHMARK(BM_DecodeBareVorbisfile30sStereo)->Unit(benchmark::kMillisecond);

}  // namespace
