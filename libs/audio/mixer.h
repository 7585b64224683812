#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/sound_loading.h"
#include "core/channel.h"
#include "core/listener_state.h"
#include "core/shared.h"
#include "platform/audio_output.h"

namespace loam {

// The output callback's state, owned by the stream: voices arrive over the channel and are mixed into
// the reused buffer, then converted to the device's format. Nothing here waits, loads or decodes.
struct MixerState {
  static constexpr std::size_t kMaxVoices = 64;

  Receiver<Voice> incoming;
  std::vector<Voice> voices;
  std::vector<float> mix;
  Shared<ListenerState> listener;
  ListenerPosition cached_listener;
  Shared<VolumeCell> ui;
  Shared<VolumeCell> block;
  Shared<VolumeCell> player;
  std::uint16_t channels = 1;

  MixerState(Receiver<Voice> incoming, Shared<ListenerState> listener, Shared<VolumeCell> ui, Shared<VolumeCell> block,
             Shared<VolumeCell> player, std::uint16_t channels);

  // One device buffer: take the waiting voices, read the listener, mix and write the samples.
  void render(platform::OutputSamples samples);
};

namespace audio {

// Mixes every voice into `mix` (one float per output sample, interleaved by `channels`), drops the
// finished voices and clamps the result to [-1, 1].
void fill_output(std::vector<Voice>& voices, std::span<float> mix, std::uint16_t channels, float ui_volume,
                 float block_volume, float player_volume, const ListenerPosition& listener);

}  // namespace audio

}  // namespace loam
