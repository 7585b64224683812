#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "session/entities/player_state.h"
#include "session/items/inventory.h"

namespace loam {

struct LoadedGame;
enum class DeathCause : std::uint8_t;

inline constexpr std::string_view kDeathInventoryPreserved = "player death inventory preserved: ";
inline constexpr std::int32_t kMaxDeathExperience = 100;

// What a tick does once a death was recorded in it: the drops, made once per death, and the first
// respawn choice.
namespace death {

// The experience a death leaves: seven per level, at most 100 and never negative, computed wide so
// that no saved level overflows it.
std::int32_t dropped_experience(std::int32_t level);

// Where the worlds' deaths part.
struct DeathRules {
  bool keep_inventory = false;
  // The saved world leaves a spectator's inventory alone; the demo drains it like any other.
  bool drains_spectator = false;
};

// What the drops of a death ask of the player's world beside the player's records.
class DeathTarget {
 public:
  virtual ~DeathTarget() = default;
  virtual void spawn_orbs(std::int32_t amount) = 0;
  // The world's own bookkeeping of a new death, once the player's actions have ended.
  virtual void stop_actions() = 0;
  // The inventory stays as it is; the world marks the death and tells why.
  virtual void drain_failed(const Error& error) = 0;
  virtual void drop_scattered(ItemStack stack) = 0;
  // A stack that closing the open screen could not put back.
  virtual void throw_from_player(ItemStack stack) = 0;
  virtual void drained() = 0;
};

// The orbs of the experience, the end of the player's actions (the held attack, the mining and the item
// in use) and `inventory` emptied round the player: the drops a death makes once.
void drop_everything(PlayerState& player, const SurvivalState& survival, Shared<PlayerInventory>& inventory,
                     DeathTarget& target, const DeathRules& rules);

void drops(LoadedGame& game);
// Records a death when none is recorded yet and the health is at or below 0.
void record_death(LoadedGame& game, DeathCause cause);
// Writes the player's dimension and block position into the view as the last death location.
void record_player_location(LoadedGame& game);

}  // namespace death
}  // namespace loam
