#pragma once

// The records of a respawn at the saved respawn block (a bed, a straw bed or a respawn anchor): the
// rules of its place, what the block is and where the player ends up, and the facing back towards it.

#include <array>
#include <cstdint>
#include <optional>

#include "core/position.h"
#include "gamedata/blocks/respawn_tags.h"
#include "gamedata/environment/respawn_rules.h"
#include "session/entities/entity_obstruction.h"
#include "session/entities/world_border.h"
#include "world/block_state.h"

namespace loam {

// The rules at the respawn block's biome: when each kind of bed sets the spawn, and whether respawn
// anchors work.
struct RespawnRuleValues {
  BedRuleCondition bed = BedRuleCondition::Always;
  BedRuleCondition straw_bed = BedRuleCondition::Always;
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

// The yaw that faces the respawn block from the found position.
float respawn_facing(const std::array<double, 3>& found, const IVec3& block);
// The arc tangent of (y, x) from the game's tables, which the facing must match to the bit.
double table_atan2(double y, double x);

// Whether a block is a bed by the respawn rules' name test, asked of its state's traits.
bool is_respawn_bed(const BlockTraits& traits);

}  // namespace loam
