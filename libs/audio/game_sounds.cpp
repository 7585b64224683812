#include "audio/game_sounds.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

namespace loam::audio {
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

// Each record as the request of its kind, through the sender of that kind.
class Sender final : public GameSoundVisitor {
 public:
  explicit Sender(AudioHandle& handle) : handle_(handle) {}

  void visit(const SoundRecord& r) override {
    send_positioned_sound(handle_, {std::string(r.sound.view()), r.volume, r.pitch, r.category, r.x, r.y, r.z});
  }
  void visit(const ButtonSound& r) override {
    send_button_click_sound(handle_,
                            {r.block_id, r.tick, r.sequence, r.position.x, r.position.y, r.position.z, r.pressed != 0});
  }
  void visit(const LeverSound& r) override {
    send_lever_click_sound(handle_, {r.tick, r.sequence, r.position.x, r.position.y, r.position.z, r.powered != 0});
  }
  void visit(const ChestSound& r) override {
    send_chest_lid_sound(handle_, {r.x, r.y, r.z, r.tick, r.sequence, r.pitch, r.kind != 0});
  }
  void visit(const ContainerOpenSound& r) override { send_chest_locked_sound(handle_, {r.x, r.y, r.z, r.sequence}); }
  void visit(const ItemUseSound& r) override {
    send_fluid_cue_sound(handle_, {r.x, r.y, r.z, r.sequence, r.volume, r.pitch, r.kind});
  }
  void visit(const LodestoneSound& r) override { send_lodestone_lock_sound(handle_, {r.x, r.y, r.z, r.sequence}); }
  void visit(const PositionSound& r) override {
    send_pickup_sound(handle_, static_cast<std::uint64_t>(r.source), r.record.x, r.record.y, r.record.z);
  }
  void visit(const ExtinguishRecord& r) override { send_extinguish_fire_sound(handle_, {r.x, r.y, r.z}); }

 private:
  AudioHandle& handle_;
};

}  // namespace

void for_each_cue(std::span<const ButtonSound> buttons, std::span<const LeverSound> levers,
                  std::span<const ChestSound> chests, std::span<const ContainerOpenSound> container_opens,
                  std::span<const ItemUseSound> item_uses, std::span<const LodestoneSound> lodestones,
                  GameSoundVisitor& visit) {
  const std::array<SequenceColumn, kCueQueues> columns{
      SequenceColumn::of(buttons),         SequenceColumn::of(levers),    SequenceColumn::of(chests),
      SequenceColumn::of(container_opens), SequenceColumn::of(item_uses), SequenceColumn::of(lodestones)};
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
      // Bitwise over 0 and 1, not logical: no branch on the comparisons.
      const unsigned before = unsigned{heads[k] < heads[best]} |
                              (unsigned{heads[k] == heads[best]} & unsigned{spent[k] < spent[best]});
      best = before != 0 ? k : best;
    }
    const std::size_t i = next[best]++;
    switch (best) {
      case 0: visit.visit(buttons[i]); break;
      case 1: visit.visit(levers[i]); break;
      case 2: visit.visit(chests[i]); break;
      case 3: visit.visit(container_opens[i]); break;
      case 4: visit.visit(item_uses[i]); break;
      default: visit.visit(lodestones[i]); break;
    }
    if (i + 1 == columns[best].size) {
      heads[best] = UINT64_MAX;
      spent[best] = 1;
    } else {
      heads[best] = columns[best].at(i + 1);
    }
  }
}

void for_each_game_sound(const GameSounds& sounds, GameSoundVisitor& visit) {
  for (const SoundRecord& sound : sounds.effects) visit.visit(sound);
  for_each_cue(sounds.buttons, sounds.levers, sounds.chests, sounds.container_opens, sounds.item_uses,
               sounds.lodestones, visit);
  for (const SoundRecord& record : sounds.sound_events) visit.visit(record);
  for (const PositionSound& record : sounds.positioned) visit.visit(record);
  for (const ExtinguishRecord& record : sounds.extinguish) visit.visit(record);
}

void send_game_sounds(AudioHandle& handle, const GameSounds& sounds) {
  if (!handle.has_audio()) return;
  Sender sender(handle);
  for_each_game_sound(sounds, sender);
}

}  // namespace loam::audio
