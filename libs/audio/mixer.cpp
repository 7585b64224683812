/*
 * Turns the playing voices into device samples, one buffer at a time. The render method drains
 * newly sent voices from the channel, picks up the listener and the volumes, has fill_output sum
 * the voices into a float buffer, and converts that buffer to the device's format through
 * WriteSamples. The play position stored in a voice carries its progress from one buffer to the
 * next, and the mix buffer and cached listener are likewise reused between calls.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace loam {

namespace {

// Negative and not-a-number positions count as 0, huge ones as the largest frame.
std::uint64_t frame_index(double position) {
  if (!(position > 0)) return 0;
  // The signed 64-bit range ends near 9.22e18, so this cast is defined; the next test keeps values
  // of 2^64 and above out of the unsigned cast, where the result would be undefined.
  if (position < 9.0e18) return static_cast<std::uint64_t>(static_cast<std::int64_t>(position));
  if (position >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(position);
}

std::int16_t to_s16(float sample) {
  // Scaling takes 1.0 to 32768, one past the 16-bit range, so it is clamped to 32767, while -1.0
  // gives exactly -32768. A NaN passes through the clamp and becomes 0 before the cast.
  const float scaled = std::clamp(sample * 32768.0f, -32768.0f, 32767.0f);
  return std::isnan(scaled) ? 0 : static_cast<std::int16_t>(scaled);
}

struct WriteSamples {
  std::span<const float> mix;

  void operator()(std::span<std::int16_t> out) const {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = to_s16(mix[i]);
  }
  void operator()(std::span<std::uint16_t> out) const {
    // Flipping the top bit moves the signed range onto the unsigned one: -32768 becomes 0 and 0
    // becomes 32768.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint16_t>(to_s16(mix[i])) ^ 0x8000u;
  }
  void operator()(std::span<float> out) const { std::ranges::copy(mix.first(out.size()), out.begin()); }
  // The stream is never built for the other formats; silence keeps the device defined if it were.
  void operator()(std::span<std::int32_t> out) const { std::ranges::fill(out, 0); }
  void operator()(std::span<std::uint8_t> out) const { std::ranges::fill(out, 0x80); }
  void operator()(std::span<std::int8_t> out) const { std::ranges::fill(out, 0); }
};

// One voice into the mix, frame by frame; returns the play position after it. Mono and stereo sounds
// take separate loops so that the per-frame work has no branch on the sound's layout.
template <bool kMono>
double mix_voice(const DecodedSound& sound, double position, double step, std::span<float> mix, std::size_t ch, float g,
                 float left, float right) {
  const std::uint64_t stride = sound.channels;
  const std::uint64_t frames = sound.frames();
  const std::int16_t* samples = sound.samples.data();
  const std::size_t frames_out = mix.size() / ch;
  // Interpolates linearly between two frames of channel k: samples of 0.4 and 0.8 with f = 0.25
  // give 0.5.
  const auto value = [&](std::uint64_t j, std::uint64_t next, float f, std::uint64_t k) {
    const float s0 = static_cast<float>(samples[j * stride + k]) / 32768.0f;
    const float s1 = static_cast<float>(samples[next * stride + k]) / 32768.0f;
    return s0 + (s1 - s0) * f;
  };
  for (std::size_t frame = 0; frame < frames_out; ++frame) {
    const std::uint64_t j = frame_index(position);
    // The position stays at or past the end, which is how retain_voices recognises a finished
    // voice.
    if (j >= frames) break;
    // The last frame has no successor and is blended with itself; frames is at least 1 here, so
    // the subtraction cannot wrap.
    const std::uint64_t next = std::min(j + 1, frames - 1);
    const float f = static_cast<float>(position - static_cast<double>(j));
    float* out = mix.data() + frame * ch;
    const float first = value(j, next, f, 0);
    out[0] += first * g * left;
    // On a single output channel a stereo sound is heard through its first channel only.
    if (ch >= 2) {
      out[1] += (kMono ? first : value(j, next, f, 1)) * g * right;
      // Outputs past the second get a mono sound unpanned; a stereo sound adds nothing to them.
      if constexpr (kMono) {
        for (std::size_t c = 2; c < ch; ++c) out[c] += first * g;
      }
    }
    position += step;
  }
  return position;
}

}  // namespace

MixerState::MixerState(Receiver<Voice> incoming_voices, Shared<ListenerState> listener_state,
                       Shared<VolumeCell> ui_cell, Shared<VolumeCell> block_cell, Shared<VolumeCell> player_cell,
                       std::uint16_t channel_count)
    : incoming(std::move(incoming_voices)),
      listener(std::move(listener_state)),
      ui(std::move(ui_cell)),
      block(std::move(block_cell)),
      player(std::move(player_cell)),
      channels(channel_count) {
  voices.reserve(kMaxVoices);
}

void MixerState::render(platform::OutputSamples samples) {
  while (auto voice = incoming.try_recv()) {
    // A voice that arrives while the list is full is still taken off the channel, but discarded.
    if (voices.size() < kMaxVoices) voices.push_back(std::move(*voice));
  }
  const std::size_t n = std::visit([](auto span) { return span.size(); }, samples);
  // Resizing allocates only when the device changes its buffer length.
  mix.resize(n);
  // If no listener can be read at this moment, the one from an earlier buffer stays in use.
  if (auto current = listener->try_load()) cached_listener = *current;
  audio::fill_output(voices, mix, channels, ui->load(), block->load(), player->load(), cached_listener);
  std::visit(WriteSamples{mix}, samples);
}

namespace audio {

void fill_output(std::vector<Voice>& voices, std::span<float> mix, std::uint16_t channels, float ui_volume,
                 float block_volume, float player_volume, const ListenerPosition& listener) {
  // mix_voice adds to what is there, so the previous buffer must be cleared first.
  std::ranges::fill(mix, 0.0f);
  const std::size_t ch = channels;
  if (ch == 0) return;  // a stream has at least one channel
  const double sin_yaw = static_cast<double>(std::sin(listener.yaw));
  const double cos_yaw = static_cast<double>(std::cos(listener.yaw));
  for (Voice& voice : voices) {
    const DecodedSound& sound = *voice.sound;
    const std::uint64_t sound_channels = sound.channels;
    float gain = 1.0f;
    float pan = 0.0f;
    if (voice.position) {
      const double dx = voice.position->x - listener.x;
      const double dy = voice.position->y - listener.y;
      const double dz = voice.position->z - listener.z;
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      const double range = voice.position->range;
      // The fade is linear: at range 16 and distance 4 the gain is 0.75. A range that is not
      // positive gives silence.
      gain = static_cast<float>(range > 0 ? std::clamp(1.0 - d / range, 0.0, 1.0) : 0.0);
      // Pan is the share of the direction that lies along the (cos, 0, sin) axis: at yaw 0, an
      // offset of dx 3 and dz 4 gives 3 / 5 = 0.6. A source at the listener's own position stays
      // centred, avoiding a division by zero.
      pan = static_cast<float>(d > 1e-8 ? std::clamp((dx * cos_yaw + dy * 0.0 + dz * sin_yaw) / d, -1.0, 1.0) : 0.0);
    }
    // The first match wins: the voice's own cell, then the player volume, then the block volume
    // for positioned voices, else the UI volume.
    float category = ui_volume;
    if (voice.own_cell) {
      category = (*voice.own_cell)->load();
    } else if (voice.player) {
      category = player_volume;
    } else if (voice.position) {
      category = block_volume;
    }
    float left = 1.0f;
    float right = 1.0f;
    if (ch >= 2 && voice.position && sound_channels == 1) {
      // The squares of both factors add up to 2 at every pan, so power stays constant: pan 0.6
      // gives about 0.63 and 1.26, pan 0 gives 1 and 1.
      left = std::sqrt(1.0f - pan);
      right = std::sqrt(1.0f + pan);
    }
    const float g = gain * voice.volume * category;

    if (sound_channels == 1) {
      voice.play_position = mix_voice<true>(sound, voice.play_position, voice.step, mix, ch, g, left, right);
    } else {
      voice.play_position = mix_voice<false>(sound, voice.play_position, voice.step, mix, ch, g, left, right);
    }
  }
  // Runs after the positions have advanced, so finished voices free their slots before the next
  // render takes new ones.
  retain_voices(voices);
  // A not-a-number from a broken game record must not reach the integer conversion.
  for (float& sample : mix) sample = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
}

}  // namespace audio

}  // namespace loam
