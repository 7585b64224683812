#pragma once

// The respawn at the saved respawn block over the saved game's world: whether the block still
// stands, what its place's rules allow and where there is free space round it, and the availability
// update of every tick.

#include <array>
#include <cstdint>
#include <optional>

#include "core/position.h"
#include "gamedata/blocks/respawn_tags.h"
#include "session/blocks/changes/block_reads.h"
#include "session/entities/entity_obstruction.h"
#include "session/entities/respawn.h"
#include "session/entities/world_border.h"
#include "session/game/player/spawn_search.h"
#include "world/block_state.h"

namespace loam {

struct ResidencyState;

struct RespawnContext {
  BlockReads reads;
  const ResidencyState& residency;
  const RespawnBlockTags& registry;
  BorderBounds bounds;
  RespawnRuleValues rules;
  std::optional<bool> sky_dark;  // none: unavailable
};

// The respawn at the saved respawn block; none when the world spawn must be used.
SpawnResult<RespawnPosition> respawn_block_position(const RespawnReads& respawn);
SpawnResult<RespawnPosition> respawn_at_block(const RespawnContext& context, const IVec3& position, float yaw,
                                              float pitch, bool forced, bool consume_charge);
SpawnResult<RespawnBlockKind> respawn_block_kind(const RespawnContext& context, const IVec3& position);
SpawnResult<BlockStateId> respawn_block_state_at(const BlockReads& reads, const ResidencyState& residency,
                                                 const RespawnBlockTags& registry, const IVec3& position);
SpawnResult<std::optional<std::array<double, 3>>> bed_stand_up_position(const RespawnContext& context, const IVec3& bed,
                                                                        float yaw);
SpawnResult<std::optional<std::array<double, 3>>> anchor_stand_up_position(const RespawnContext& context,
                                                                           const IVec3& anchor);
SpawnResult<std::optional<std::array<double, 3>>> dismount_position(const RespawnContext& context, const IVec3& cell,
                                                                    bool safe_only);
SpawnResult<std::optional<double>> respawn_floor_height(const RespawnContext& context, const IVec3& cell);
// `box`: min x, y, z then max x, y, z, world coordinates.
SpawnResult<bool> respawn_box_collides(const RespawnContext& context, const std::array<double, 6>& box);

// The availability update of the end of every tick: whether the dead player can respawn now.
void update_respawn_availability(const RespawnRecords& respawn);

// Where a respawn at the saved point would put the player: at a saved point, at a respawn anchor
// (with the charge count to store in it), or nowhere.
struct RespawnCandidate {
  enum class Kind : std::uint8_t { SavedPoint = 0, Anchor = 1, None = 2 };
  Kind kind = Kind::None;
  std::array<double, 3> position{};  // world coordinates
  float yaw = 0.0f, pitch = 0.0f;    // degrees
  std::uint8_t charges = 0;
};
Result<RespawnCandidate> respawn_candidate(const RespawnReads& respawn);

}  // namespace loam
