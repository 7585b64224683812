#pragma once

// Where a dead player comes back: at the saved respawn block (a bed, a straw bed or a respawn
// anchor) when it still stands, its place's rules allow it and there is free space round it;
// otherwise at the world spawn that the spawn search finds.

#include <array>
#include <cstdint>
#include <optional>

#include "core/position.h"
#include "gamedata/respawn_tags.h"
#include "session/entities/entity_obstruction.h"
#include "session/entities/world_border.h"
#include "world/block_state.h"

namespace loam {

struct LoadedGame;

// The rules at the respawn block's biome: per bed kind 0 allowed, 1 allowed only while the sky is
// dark, anything else refused; and whether respawn anchors work.
struct RespawnRuleValues {
  std::uint8_t bed = 0;
  std::uint8_t straw_bed = 0;
  bool anchor_works = false;
  friend bool operator==(const RespawnRuleValues&, const RespawnRuleValues&) = default;
};

struct RespawnPosition {
  enum class Status : std::uint8_t { Found = 0, FoundConsumeCharge = 1, None = 2 };
  Status status = Status::None;
  std::array<double, 3> position{};  // world coordinates
  float yaw = 0.0f;
  float pitch = 0.0f;
  std::uint8_t charges = 0;  // the anchor's new charge count with FoundConsumeCharge
  bool found() const { return status != Status::None; }
};

struct RespawnBlockKind {
  enum class Kind : std::uint8_t { Bed = 0, Anchor = 1, Other = 2 };
  Kind kind = Kind::Other;
  bool straw_bed = false;
  std::uint8_t charges = 0;
  friend bool operator==(const RespawnBlockKind&, const RespawnBlockKind&) = default;
};

struct RespawnContext {
  const LoadedGame& game;
  const RespawnBlockTags& registry;
  BorderBounds bounds;
  RespawnRuleValues rules;
  std::optional<bool> sky_dark;  // none: unavailable
};

// The respawn at the saved respawn block; none when the world spawn must be used.
SpawnResult<RespawnPosition> respawn_block_position(const LoadedGame& game);
SpawnResult<RespawnPosition> respawn_at_block(const RespawnContext& context, const IVec3& position, float yaw,
                                              float pitch, bool forced, bool consume_charge);
SpawnResult<RespawnBlockKind> respawn_block_kind(const RespawnContext& context, const IVec3& position);
SpawnResult<BlockStateId> respawn_block_state_at(const LoadedGame& game, const RespawnBlockTags& registry,
                                                 const IVec3& position);
SpawnResult<std::optional<std::array<double, 3>>> bed_stand_up_position(const RespawnContext& context, const IVec3& bed,
                                                                        float yaw);
SpawnResult<std::optional<std::array<double, 3>>> anchor_stand_up_position(const RespawnContext& context,
                                                                           const IVec3& anchor);
SpawnResult<std::optional<std::array<double, 3>>> dismount_position(const RespawnContext& context, const IVec3& cell,
                                                                    bool safe_only);
SpawnResult<std::optional<double>> respawn_floor_height(const RespawnContext& context, const IVec3& cell);
// `box`: min x, y, z then max x, y, z, world coordinates.
SpawnResult<bool> respawn_box_collides(const RespawnContext& context, const std::array<double, 6>& box);
// The yaw that faces the respawn block from the found position.
float respawn_facing(const std::array<double, 3>& found, const IVec3& block);
// The arc tangent of (y, x) from the game's tables, which the facing must match to the bit.
double table_atan2(double y, double x);

// Whether a block name is a bed by the respawn rules' name test.
bool is_respawn_bed_name(std::string_view name);

// The availability update of the end of every tick: whether the dead player can respawn now.
void update_respawn_availability(LoadedGame& game);

}  // namespace loam
