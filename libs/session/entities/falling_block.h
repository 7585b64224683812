#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "session/blocks/changes/block_reads.h"
#include "session/entities/item_store.h"
#include "session/entities/saved_entities.h"
#include "world/collision.h"
#include "world/loaded.h"

namespace loam {

// What a falling block starts with when a block begins to fall.
struct FallingBlockStart {
  DVec3 position{};                    // world coordinates of the entity
  std::set<ChunkPos> chunks;           // the chunk of the origin block
  IVec3 origin;                        // the block it comes from
  std::optional<EntityUuid> identity;  // a random version-4 UUID
  bool first_flag = false;
  bool second_flag = true;
  friend bool operator==(const FallingBlockStart&, const FallingBlockStart&) = default;
};

// A falling block of sand, red sand or gravel.
struct FallingBlock {
  using Kind = FallingBlockKind;
  Kind kind = Kind::Sand;
  std::array<double, 3> position{};  // world coordinates
  std::uint8_t drop_item = 1;
  // Neighbour scheduling.
  static FallingBlockStart new_spawn(const IVec3& origin, const DVec3& position);
  // World tick phases.
  std::array<double, 3> previous_position{};
  std::array<double, 3> motion{};
  std::uint8_t no_gravity = 0;
  std::int32_t fall_time = 0;
  double fall_distance = 0.0;
  std::uint8_t block_contact = 0;
  std::uint8_t cancel_drop = 0;
  std::optional<FallingBlockStart> start;  // as the block began to fall
  // Chunk residency.
  std::optional<Shared<SavedFallingBlockRecord>> saved;  // what the save held, when it came from one
};

// The game's falling blocks and the last snapshot published of them.
struct FallingBlockStore {
  std::vector<FallingBlock> blocks;
  Shared<std::vector<FallingBlockView>> snapshot = Shared<std::vector<FallingBlockView>>::make();
};

void push_falling_block(std::vector<FallingBlock>& list, FallingBlock block);

// The falling blocks inside the world's resident chunks, for the client.
Shared<std::vector<FallingBlockView>> falling_block_views(const FallingBlockStore& falling, const LoadedWorld& world);

namespace placement {

// False when a live falling block overlaps one of `boxes` placed at `relative` (origin-relative).
bool placement_unobstructed(const BlockReads& reads, std::span<const FallingBlock> falling, const IVec3& relative,
                            std::span<const ShapeBox> boxes);

}  // namespace placement

}  // namespace loam
