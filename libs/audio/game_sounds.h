#pragma once

// The game's sound records of one frame step, handed to the audio thread in one call. The game keeps
// its block cues in six queues but stamps every record with one running sequence number; merging the
// queues on that number restores the order in which the game made them, so a lever clicked right after
// a button is heard after it. Each record becomes its audio request here, once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "audio/audio_thread.h"
#include "session/game/event_queues.h"

namespace loam {

// Every sound queue of a frame step, each taken whole, in the order they are heard: the client's own
// effect sounds (smoke, then ambient bubbles), the six merged cue queues, the sound events, the
// positioned sounds and the extinguished fires. The demo world fills only the last three.
struct GameSounds {
  std::vector<SoundRecord> effects;
  std::vector<ButtonSound> ring_d;
  std::vector<LeverSound> ring_b;
  std::vector<ChestSound> ring_a;
  std::vector<ContainerOpenSound> ring_e;
  std::vector<ItemUseSound> ring_c;
  std::vector<LodestoneSound> ring_f;
  std::vector<SoundRecord> ring_g;
  std::vector<PositionSound> positioned;
  std::vector<ExtinguishRecord> extinguish;
};

namespace audio {

// The six cue queues in one pass, smallest sequence number first; equal numbers go in the order
// d, b, a, e, c, f. Each queue is already in the game's order, so only their heads are compared.
template <typename Visit>
void for_each_cue(std::span<const ButtonSound> d, std::span<const LeverSound> b, std::span<const ChestSound> a,
                  std::span<const ContainerOpenSound> e, std::span<const ItemUseSound> c,
                  std::span<const LodestoneSound> f, Visit&& visit);

// Every record of the frame in the order it is heard.
template <typename Visit>
void for_each_game_sound(const GameSounds& sounds, Visit&& visit) {
  for (const SoundRecord& sound : sounds.effects) visit(sound);
  for_each_cue(sounds.ring_d, sounds.ring_b, sounds.ring_a, sounds.ring_e, sounds.ring_c, sounds.ring_f, visit);
  for (const SoundRecord& record : sounds.ring_g) visit(record);
  for (const PositionSound& record : sounds.positioned) visit(record);
  for (const ExtinguishRecord& record : sounds.extinguish) visit(record);
}

// Offers every record's request, in that order, through the senders of its kind. A sound record names
// its sound, so it plays as a positioned sound of its own category (request 9); a position sound is a
// pickup, told apart by its source (request 8); an extinguished fire is request 10.
void send_game_sounds(AudioHandle& handle, const GameSounds& sounds);

namespace detail {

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

inline constexpr std::size_t kCueQueues = 6;

}  // namespace detail

template <typename Visit>
void for_each_cue(std::span<const ButtonSound> d, std::span<const LeverSound> b, std::span<const ChestSound> a,
                  std::span<const ContainerOpenSound> e, std::span<const ItemUseSound> c,
                  std::span<const LodestoneSound> f, Visit&& visit) {
  using detail::kCueQueues;
  using detail::SequenceColumn;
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
      case 0: visit(d[i]); break;
      case 1: visit(b[i]); break;
      case 2: visit(a[i]); break;
      case 3: visit(e[i]); break;
      case 4: visit(c[i]); break;
      default: visit(f[i]); break;
    }
    if (i + 1 == columns[best].size) {
      heads[best] = UINT64_MAX;
      spent[best] = 1;
    } else {
      heads[best] = columns[best].at(i + 1);
    }
  }
}

}  // namespace audio
}  // namespace loam
