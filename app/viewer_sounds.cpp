#include "app/viewer_sounds.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace loam::viewer_sounds {
namespace {

constexpr std::size_t kCueQueues = 6;

// The cue queues in their merge order, each read from its own cursor.
struct CueQueues {
  std::span<const ButtonSound> d;
  std::span<const LeverSound> b;
  std::span<const ChestSound> a;
  std::span<const ContainerOpenSound> e;
  std::span<const ItemUseSound> c;
  std::span<const LodestoneSound> f;
  std::array<std::size_t, kCueQueues> next{};

  std::size_t size(std::size_t q) const {
    switch (q) {
      case 0: return d.size();
      case 1: return b.size();
      case 2: return a.size();
      case 3: return e.size();
      case 4: return c.size();
      default: return f.size();
    }
  }
  std::uint64_t sequence(std::size_t q, std::size_t i) const {
    switch (q) {
      case 0: return d[i].sequence;
      case 1: return b[i].sequence;
      case 2: return a[i].sequence;
      case 3: return e[i].sequence;
      case 4: return c[i].sequence;
      default: return f[i].sequence;
    }
  }
  void send(std::size_t q, std::size_t i, ViewerSoundSink& sink) const {
    switch (q) {
      case 0: sink.send_button_sound(d[i]); break;
      case 1: sink.send_lever_sound(b[i]); break;
      case 2: sink.send_chest_sound(a[i]); break;
      case 3: sink.send_container_open_sound(e[i]); break;
      case 4: sink.send_item_use_sound(c[i]); break;
      default: sink.send_lodestone_sound(f[i]); break;
    }
  }
};

}  // namespace

void send_cues(std::span<const ButtonSound> d, std::span<const LeverSound> b, std::span<const ChestSound> a,
               std::span<const ContainerOpenSound> e, std::span<const ItemUseSound> c,
               std::span<const LodestoneSound> f, ViewerSoundSink& sink) {
  CueQueues queues{d, b, a, e, c, f, {}};
  // The queues that still hold records, in merge order, with the sequence number at each head.
  std::array<std::size_t, kCueQueues> live{};
  std::array<std::uint64_t, kCueQueues> heads{};
  std::size_t count = 0;
  for (std::size_t q = 0; q < kCueQueues; ++q) {
    if (queues.size(q) == 0) continue;
    live[count] = q;
    heads[count] = queues.sequence(q, 0);
    ++count;
  }

  while (count > 1) {
    // The head to send and the one that would follow it; a strict comparison in merge order lets
    // the earlier queue win a tie.
    std::size_t best = 0;
    std::size_t second = 1;
    if (heads[1] < heads[0]) {
      best = 1;
      second = 0;
    }
    for (std::size_t k = 2; k < count; ++k) {
      if (heads[k] < heads[best]) {
        second = best;
        best = k;
      } else if (heads[k] < heads[second]) {
        second = k;
      }
    }
    // Send the whole run of the winning queue that stays ahead of the runner-up, so a stretch of
    // consecutive cues in one queue costs one comparison per record instead of a look at every head.
    const std::size_t q = live[best];
    const std::uint64_t bound = heads[second];
    const bool wins_ties = best < second;
    const std::size_t end = queues.size(q);
    std::size_t i = queues.next[q];
    std::uint64_t s = heads[best];
    do {
      queues.send(q, i, sink);
      ++i;
      if (i == end) break;
      s = queues.sequence(q, i);
    } while (s < bound || (wins_ties && s == bound));
    queues.next[q] = i;
    if (i == end) {
      for (std::size_t k = best; k + 1 < count; ++k) {
        live[k] = live[k + 1];
        heads[k] = heads[k + 1];
      }
      --count;
    } else {
      heads[best] = s;
    }
  }
  if (count == 1) {
    const std::size_t q = live[0];
    for (std::size_t i = queues.next[q]; i < queues.size(q); ++i) queues.send(q, i, sink);
  }
}

void send_frame_sounds(const FrameSounds& sounds, ViewerSoundSink& sink) {
  for (const PositionedSound& sound : sounds.effects) sink.send_effect_sound(sound);
  send_cues(sounds.ring_d, sounds.ring_b, sounds.ring_a, sounds.ring_e, sounds.ring_c, sounds.ring_f, sink);
  for (const SoundRecord& record : sounds.ring_g) sink.send_sound_event(record);
  for (const PositionSound& record : sounds.positioned) sink.send_position_sound(record);
  for (const ExtinguishRecord& record : sounds.extinguish) sink.send_extinguish_sound(record);
}

}  // namespace loam::viewer_sounds
