#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/position.h"
#include "session/items/slot_clicks.h"
#include "world/block_state.h"

namespace loam {

// What a use of the player's hands on a block names: the hands, the block the view ray met, and what
// the place chain answers.

// How a placement treats a block: one places against a `Solid` block (into the neighbour on the
// clicked face), replaces a `Replaceable` one, and refuses an `Unclassified` one.
enum class PlaceKind : std::uint8_t { Solid = 0, Replaceable = 1, Unclassified = 2 };

// How the view ray met a block: through a face, from inside it, or not at all.
enum class RayHitKind : std::uint8_t { CrossesFace = 0, StartsInside = 1, Missed = 2 };

// What the view ray hit: the point, the block (local coordinates) and the unit normal of its face.
struct RayHit {
  std::array<double, 3> point{};
  IVec3 block;
  IVec3 face;
  RayHitKind kind = RayHitKind::Missed;
  bool hit() const { return kind != RayHitKind::Missed; }
};

// A link of the place chain: the hand (main or offhand) and slot whose item was placed; no hand when
// nothing was placed.
struct PlaceAnswer {
  std::optional<ItemSlotKind> hand;
  std::uint8_t slot = 0;
  bool placed() const { return hand.has_value(); }
  friend bool operator==(const PlaceAnswer&, const PlaceAnswer&) = default;
};

// The block under the crosshair that breaking works on; what rates it stays with the mining rules.
struct MiningTarget {
  IVec3 position;  // world coordinates
  BlockStateId state = 0;
  friend bool operator==(const MiningTarget&, const MiningTarget&) = default;
};

// A hand to act with: the slot kind (main or offhand) and the slot's index.
struct HandChoice {
  ItemSlotKind kind = ItemSlotKind::Main;
  std::uint8_t index = 0;
  friend bool operator==(const HandChoice&, const HandChoice&) = default;
};

enum class ToolKind : std::uint8_t { Axe = 0, Shovel = 1, Hoe = 2, None = 255 };

struct ToolHand {
  ItemSlotKind kind = ItemSlotKind::Main;
  std::uint8_t index = 0;
  ToolKind tool = ToolKind::None;
  friend bool operator==(const ToolHand&, const ToolHand&) = default;
};

// Up to two hands that may use a tool on a block, main hand first.
struct ToolChoice {
  std::array<ToolHand, 2> hands{};
  std::uint8_t count = 0;
  friend bool operator==(const ToolChoice&, const ToolChoice&) = default;
};

// A use of a held stack on a block face, as the place chain of the tick passes it on.
struct BlockHit {
  ItemSlotKind slot_kind = ItemSlotKind::Main;
  std::uint8_t slot_index = 0;
  IVec3 position;  // world coordinates
  IVec3 face;      // unit normal of the face that was hit
};

}  // namespace loam
