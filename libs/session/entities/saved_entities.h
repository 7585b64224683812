#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "persistence/entity_chunk.h"
#include "persistence/nbt_tag.h"
#include "session/entities/item_store.h"
#include "session/items/item_stack.h"
#include "session/residency/nbt_uuid.h"

namespace loam {

struct ResidencyState;

// A saved dropped item as the game models it, beside its whole saved compound.
struct SavedItemRecord {
  ItemStack stack;
  Shared<NbtTag> saved;
  std::array<double, 3> position{};
  std::array<double, 3> motion{};
  std::optional<SavedUuid> uuid = std::nullopt;
  std::optional<SavedUuid> owner = std::nullopt;
  std::optional<SavedUuid> thrower = std::nullopt;
  std::int32_t invulnerable_time = 0;
  std::int16_t age = 0;
  std::int16_t pickup_delay = 0;
  std::int16_t health = 5;
  std::int16_t fire = 0;
  bool on_ground = false;
  bool no_gravity = false;
  bool invulnerable = false;
};

struct SavedOrbRecord {
  std::array<double, 3> position{};
  std::array<double, 3> motion{};
  Shared<NbtTag> saved;
  std::int16_t age = 0;
  std::int16_t value = 0;
  std::int32_t count = 1;
  std::int16_t health = 5;
  std::int32_t invulnerable_time = 0;
  std::optional<SavedUuid> uuid = std::nullopt;
  std::int16_t fire = 0;
  bool on_ground = false;
  bool no_gravity = false;
  bool invulnerable = false;
};

struct SavedBlockState {
  std::string name;  // namespace:path
  std::map<std::string, std::string> properties;
  friend bool operator==(const SavedBlockState&, const SavedBlockState&) = default;
};

struct SavedFallingBlockRecord {
  SavedBlockState block;
  Shared<NbtTag> saved;
  std::array<double, 3> position{};
  std::array<double, 3> motion{};
  double fall_distance = 0.0;
  std::optional<SavedUuid> uuid = std::nullopt;
  std::int32_t time = 0;
  bool on_ground = false;
  bool no_gravity = false;
  bool name_only = true;  // "BlockState" was absent or a plain name
  bool drop_item = true;
  bool cancel_drop = false;
};

namespace saved_entities {

using CollisionRegistry = std::map<std::string, bool, std::less<>>;

// Every entity of the list and its riders must have a type whose collision needs no simulation.
Result<void> validate_collision_types(std::span<const NbtTag> entities, const CollisionRegistry& registry);
// Fails when an entity of the chunk other than an item or an orb could stand in the way of a block.
Result<void> find_obstructing(const EntityChunk& chunk);
Result<std::span<const NbtTag>> read_entities_tag(const EntityChunk& chunk);

Result<std::optional<SavedItemRecord>> read_item_entity(const NbtTag& entity);
Result<std::optional<SavedOrbRecord>> read_experience_orb(const NbtTag& entity);
Result<std::optional<SavedFallingBlockRecord>> read_falling_block(const NbtTag& entity);
Result<double> read_fall_distance(const NbtTag& entity);
// The saved dropped items of a chunk's entity document; none while the chunk's entity slot is
// missing or wanted.
Result<std::optional<std::vector<SavedItemRecord>>> saved_items_of_chunk(const ResidencyState& residency,
                                                                         std::int32_t x, std::int32_t z);

}  // namespace saved_entities
}  // namespace loam
