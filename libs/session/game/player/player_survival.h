#pragma once

// The player's survival bookkeeping with the saved game's own records: the consumed items' outcomes
// reaching the status effects, and catching fire.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "session/entities/survival.h"
#include "session/items/item_use.h"

namespace loam {

struct LoadedGame;
struct GameWorld;
struct PlayerState;
struct EventQueues;

namespace survival {

// What applying the consumed items' outcomes reads and changes in the player's world.
class ConsumeTarget {
 public:
  virtual ~ConsumeTarget() = default;
  // The random the outcomes draw from.
  virtual Lcg48Random& random() = 0;
  // The eating and drinking particles' sink, asked for only when there are events.
  virtual ConsumeParticleSink& particles() = 0;
  virtual void play(const ConsumeSound& sound) = 0;
  // The effects of one event that applies.
  virtual void apply(const ItemUseEvent& event) = 0;
  virtual void throw_stack(ItemStack stack) = 0;
};

// Applies the events in order (sounds, particles and random rolls first, then the effects of those
// that apply), then throws the remainders from the player.
void apply_consume_events(std::vector<ItemUseEvent> events, std::vector<ItemStack> drops, ConsumeTarget& target);

// Takes item use's pending events and remainders whole and applies them. The one place where consumed
// items reach the saved player's status effects.
void apply_consume_results(LoadedGame& game);

// Sets the player burning for `ticks` scaled by the burning time, never lowering the fire.
void ignite_player(LoadedGame& game, std::int32_t ticks);

}  // namespace survival
}  // namespace loam
