#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "session/blocks/growth/rain.h"
#include "session/blocks/records/pose.h"
#include "session/entities/item_drops.h"
#include "session/entities/items.h"
#include "session/items/damage_resistance.h"
#include "session/items/durability.h"
#include "session/items/inventory.h"
#include "session/residency/game_mode.h"
#include "world/block_state.h"
#include "world/fluid_bubble.h"
#include "world/fluid_contact.h"
#include "world/movement.h"

namespace loam {

// What the fluids round a box measure: water (index 0) and lava (index 1).
struct EntityFluids {
  FluidContact water;
  FluidContact lava;
  bool lava_at_block = false;  // the fluid at the entity's own block is lava
};

// A block of a fully generated chunk with a known state.
struct EntityBlock {
  BlockStateId id = 0;
  std::string_view name;
  BlockTraits traits;  // read by `id`
};

// What the item and orb ticks ask of the world they run in. Boxes and block positions are relative to
// the game's origin. The movement members serve both games; the rest have the answers of the demo
// world, which has no fluids, bubble columns, rain or block names, and the saved world overrides them.
class EntityWorld {
 public:
  virtual ~EntityWorld() = default;

  // Movement against the block shapes, with step height 0.
  virtual DVec3 move_box(const Aabb& box, const DVec3& motion, bool on_ground) = 0;
  virtual bool box_is_free(const Aabb& box) = 0;
  virtual std::optional<IVec3> find_supporting_block(const DVec3& position, double half_width, const DVec3& offset) = 0;

  // The saved world's environment.
  virtual EntityFluids fluids(const Aabb&, double /*eye_y*/) { return {}; }
  // The fluid kinds met along the move (0 water, other lava) in the order the requested motion sets;
  // none when they cannot be listed.
  virtual std::optional<std::vector<std::uint8_t>> fluid_contacts(const Aabb&, const DVec3& /*movement*/,
                                                                  const DVec3& /*requested*/) {
    return std::nullopt;
  }
  virtual std::optional<EntityBlock> block_at(const IVec3&) { return std::nullopt; }
  // Whether the block is one of "voxelmoor:suppresses_bounce"; none while that tag is unavailable.
  virtual std::optional<bool> suppresses_bounce(const EntityBlock&) { return std::nullopt; }
  // The bubble columns the move meets; none when they cannot be evaluated.
  virtual std::optional<std::vector<BubbleContact>> bubble_columns(const Aabb&, const DVec3& /*movement*/,
                                                                   const DVec3& /*requested*/) {
    return std::vector<BubbleContact>{};
  }
  virtual void bubble_column_surface_effect(const IVec3& /*absolute*/) {}
  virtual void note_bubble_column_contact() {}
  virtual bool sweep_is_plain(const Aabb&, const DVec3&) { return false; }
  // Whether rain falls on the entity.
  virtual Rain rain_exposure(const DVec3&, double) { return Rain::Dry; }
  virtual Result<Resistance> damage_resistance(const ItemStack& stack, const EnchantmentRegistry& damage,
                                               std::string_view damage_type);
  virtual void trace_movement(ItemEntity& item, const DVec3& from, const DVec3& to, bool plain) {
    items::move_item_entity(item, to, from, plain);
  }

  // The orb pickup's reward: mending draws from `random`; the experience is added to the player's
  // record and score, false (changing nothing) when that cannot be done.
  virtual Result<RepairOutcome> repair_with_experience(const PlayerInventory& inventory, std::int32_t value,
                                                       Lcg48Random& random);
  virtual bool add_experience(std::int32_t) { return false; }
};

// The player as the item tick sees it.
struct ItemTickInputs {
  IVec3 origin;
  DVec3 player_position{};  // relative to the origin
  Pose pose = Pose::Standing;
  GameMode mode = GameMode::Survival;  // spectator while dead
  Shared<PlayerInventory>* inventory = nullptr;
  bool fast_lava = false;
};

inline constexpr std::size_t kItemGridThreshold = 512;

namespace items {

// One tick of burning; true when the item was destroyed.
Result<bool> burn_tick(ItemEntity& item, const EnchantmentRegistry& damage, bool in_lava, EntityWorld& world);
// Whether rain falls on an entity of `height` at `position`; `rain_at` answers for one block.
Rain rain_exposure(const DVec3& position, double height, const std::function<Rain(const IVec3&)>& rain_at);
bool is_traceable(const ItemEntity& item);
// The low byte of a numeric tag: floats and doubles floored to 32 bits first (saturating, NaN 0).
std::optional<std::uint8_t> number_low_byte(const NbtTag& tag);
bool is_silent(const Shared<NbtTag>& saved);

}  // namespace items
}  // namespace loam
