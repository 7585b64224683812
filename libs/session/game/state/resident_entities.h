#pragma once

#include <concepts>

#include "core/position.h"
#include "session/entities/falling_block.h"
#include "session/entities/items.h"
#include "session/entities/orbs.h"
#include "session/entities/player_state.h"
#include "session/residency/game_world.h"

namespace loam {

struct LoadedGame;

// What a block turning solid lifts out of itself: the player and the resident dropped items,
// experience orbs and falling blocks, with the world that places them.
struct PushedEntities {
  const GameWorld& world;
  PlayerState& player;
  ItemStore& items;
  OrbStore& orbs;
  FallingBlockStore& falling;

  PushedEntities(const GameWorld& world, PlayerState& player, ItemStore& items, OrbStore& orbs,
                 FallingBlockStore& falling)
      : world(world), player(player), items(items), orbs(orbs), falling(falling) {}
  // From whatever holds these sub-states under these names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.world } -> std::convertible_to<const GameWorld&>;
    { h.player } -> std::convertible_to<PlayerState&>;
    { h.items } -> std::convertible_to<ItemStore&>;
    { h.orbs } -> std::convertible_to<OrbStore&>;
    { h.falling } -> std::convertible_to<FallingBlockStore&>;
  }
  explicit PushedEntities(Holder& holder)
      : PushedEntities(holder.world, holder.player, holder.items, holder.orbs, holder.falling) {}
};

namespace resident_entities {

// Brings the saved dropped items, experience orbs and falling blocks of the resident chunks into play,
// each chunk and kind once; what cannot be imported becomes a diagnostic.
void import_saved_entities(LoadedGame& game);

}  // namespace resident_entities

// After the block at `relative` became solid: lifts the player (not in spectator mode, and without
// interpolation), dropped items, experience orbs and falling blocks out of it.
void push_entities_out_of_blocks(const PushedEntities& entities, const IVec3& relative);

}  // namespace loam
