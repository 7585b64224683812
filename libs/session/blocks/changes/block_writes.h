#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/position.h"
#include "core/random.h"
#include "persistence/nbt_tag.h"
#include "persistence/random_sequences.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/pipeline.h"
#include "session/residency/deferred_updates.h"
#include "session/residency/spawn_heightmaps.h"

namespace loam {

// The saved random sequences with the world seed, as the set-up captured them.
using CapturedSequences = std::optional<std::optional<std::pair<RandomSequences, std::uint64_t>>>;

// The one question a plan asks above the blocks: whether a banner's loot can be rolled with the
// components of its block entity.
class BannerLootCheck {
 public:
  virtual ~BannerLootCheck() = default;
  virtual bool check_block_loot(std::string_view block_name, const NbtTag& components) const = 0;
};

// What block changes hand to the game above the blocks: interning (it extends per-state tables some
// of which lie above the blocks), scheduled ticks (offered to the game's block ordering) and the run
// of the consequence queue, whose rules reach entities, items and sounds.
class BlockChangeHooks {
 public:
  virtual ~BlockChangeHooks() = default;
  virtual BlockStateId intern_block_state(BlockState state) = 0;
  virtual void schedule_frosted_ice_tick(const IVec3& relative, std::int32_t delay) = 0;
  virtual void schedule_redstone_lamp_tick(const IVec3& relative) = 0;
  virtual void drain_block_changes() = 0;
};

// What planning a change reads: the block reads, the change state (placed banners), and what a loot
// check of a removed neighbour needs.
struct BlockPlanReads {
  BlockReads reads;
  const BlockChangeState& changes;
  const CapturedSequences& random_sequences;
  const Lcg48Random& world_random;
  const BannerLootCheck& loot_check;
};

// What committing block changes writes: exactly the sub-states a change keeps in step, built once by
// the caller and handed down through every change of a loop.
struct BlockWrites {
  GameWorld& world;
  const DefaultBlocks& blocks;
  const StateCaches& states;
  const WorldTables& installed;
  BlockChangeState& changes;
  SculkIndex& sculk;
  const HeightmapState& heightmap;
  LightChangeMemos& light_memo;
  Lcg48Random& world_random;
  const CapturedSequences& random_sequences;
  std::vector<std::string>& warnings;
  const BannerLootCheck& loot_check;
  BlockChangeHooks& hooks;

  BlockReads reads() const { return BlockReads(world, blocks, states, installed); }
  BlockPlanReads plan_reads() const {
    return BlockPlanReads{reads(), changes, random_sequences, world_random, loot_check};
  }
};

}  // namespace loam
