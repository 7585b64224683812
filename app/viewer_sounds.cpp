#include "app/viewer_sounds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace loam::viewer_sounds {
namespace {

constexpr std::size_t kCueQueues = 6;

// Where the sequence numbers of one queue lie: every record's number at the same offset, one record
// size apart. Reading them this way costs no branch on the queue, which the merge would otherwise
// take, unpredictably, once per record.
struct SequenceColumn {
  const unsigned char* first = nullptr;
  std::size_t stride = 0;
  std::size_t size = 0;

  template <typename T>
  static SequenceColumn of(std::span<const T> queue) {
    if (queue.empty()) return {};
    return {reinterpret_cast<const unsigned char*>(queue.data()) + offsetof(T, sequence), sizeof(T), queue.size()};
  }
  std::uint64_t at(std::size_t i) const {
    std::uint64_t value = 0;
    std::memcpy(&value, first + i * stride, sizeof value);
    return value;
  }
};

}  // namespace

void send_cues(std::span<const ButtonSound> d, std::span<const LeverSound> b, std::span<const ChestSound> a,
               std::span<const ContainerOpenSound> e, std::span<const ItemUseSound> c,
               std::span<const LodestoneSound> f, ViewerSoundSink& sink) {
  const std::array<SequenceColumn, kCueQueues> columns{SequenceColumn::of(d), SequenceColumn::of(b),
                                                       SequenceColumn::of(a), SequenceColumn::of(e),
                                                       SequenceColumn::of(c), SequenceColumn::of(f)};
  // Each queue's next record and its number; a spent queue sorts after every number, the largest
  // included.
  std::array<std::size_t, kCueQueues> next{};
  std::array<std::uint64_t, kCueQueues> heads{};
  std::array<std::uint8_t, kCueQueues> spent{};
  std::size_t remaining = 0;
  for (std::size_t q = 0; q < kCueQueues; ++q) {
    remaining += columns[q].size;
    if (columns[q].size == 0) {
      heads[q] = UINT64_MAX;
      spent[q] = 1;
    } else {
      heads[q] = columns[q].at(0);
    }
  }

  for (; remaining != 0; --remaining) {
    // A strict comparison in merge order lets the earlier queue win a tie.
    std::size_t best = 0;
    for (std::size_t k = 1; k < kCueQueues; ++k) {
      const bool before = (heads[k] < heads[best]) | ((heads[k] == heads[best]) & (spent[k] < spent[best]));
      best = before ? k : best;
    }
    const std::size_t i = next[best]++;
    switch (best) {
      case 0: sink.send_button_sound(d[i]); break;
      case 1: sink.send_lever_sound(b[i]); break;
      case 2: sink.send_chest_sound(a[i]); break;
      case 3: sink.send_container_open_sound(e[i]); break;
      case 4: sink.send_item_use_sound(c[i]); break;
      default: sink.send_lodestone_sound(f[i]); break;
    }
    if (i + 1 == columns[best].size) {
      heads[best] = UINT64_MAX;
      spent[best] = 1;
    } else {
      heads[best] = columns[best].at(i + 1);
    }
  }
}

void send_frame_sounds(const FrameSounds& sounds, ViewerSoundSink& sink) {
  for (const SoundRecord& sound : sounds.effects) sink.send_effect_sound(sound);
  send_cues(sounds.ring_d, sounds.ring_b, sounds.ring_a, sounds.ring_e, sounds.ring_c, sounds.ring_f, sink);
  for (const SoundRecord& record : sounds.ring_g) sink.send_sound_event(record);
  for (const PositionSound& record : sounds.positioned) sink.send_position_sound(record);
  for (const ExtinguishRecord& record : sounds.extinguish) sink.send_extinguish_sound(record);
}

}  // namespace loam::viewer_sounds

namespace loam {

namespace viewer_sounds {

AudioRequest::PositionedSound positioned_request(const SoundRecord& record) {
  return {std::string(record.sound.view()), record.volume, record.pitch, record.category, record.x, record.y, record.z};
}

}  // namespace viewer_sounds

}  // namespace loam
