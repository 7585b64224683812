#pragma once

// A fixture game with chests saved in its chunks, chest loot tables and an item registry.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/game/state/loaded_game.h"
#include "session/items/tests/loot_test_support.h"
#include "testing/block_game_fixture.h"
#include "testing/nbt_builder.h"

namespace loam::chest_test {

using testing::Compound;
using testing::str;

inline BlockState chest(std::string type, std::string facing = "north", std::string name = "voxelmoor:chest") {
  return BlockState{std::move(name),
                    {{"facing", std::move(facing)}, {"type", std::move(type)}, {"waterlogged", "false"}}};
}

inline Compound saved_entity(const IVec3& at, std::string_view id = "voxelmoor:chest") {
  return Compound{{"id", str(id)}, {"x", NbtTag{at.x}}, {"y", NbtTag{at.y}}, {"z", NbtTag{at.z}}};
}

inline NbtTag item_entry(std::int8_t slot, std::string_view id, std::int32_t count) {
  return Compound{{"Slot", NbtTag{slot}}, {"id", str(id)}, {"count", NbtTag{count}}};
}

inline NbtTag items_list(std::vector<NbtTag> entries) { return testing::list(TagId::Compound, std::move(entries)); }

inline Compound with_loot(Compound entity, std::string_view table, std::int64_t seed = 0) {
  entity.put("LootTable", str(table));
  if (seed != 0) entity.put("LootTableSeed", NbtTag{seed});
  return entity;
}

// Chest loot tables hold move-only parts: they are collected first and handed to the game together.
class ChestTables {
 public:
  ChestTables&& table(std::string_view path, ChestLootTable table) && {
    tables_.tables.emplace(loot_test::id(path), std::move(table));
    return std::move(*this);
  }
  ChestLootTables take() && { return std::move(tables_); }

 private:
  ChestLootTables tables_;
};

// Chests at y 40 of the fixture world (air above them), their saved block entities per chunk; the
// game holds the test item registry, `chests` when given, and the tables as `change` leaves them.
class ChestGame {
 public:
  explicit ChestGame(std::optional<ChestTables> chests = std::nullopt,
                     const std::function<void(WorldTables&)>& change = {})
      : fixture_(testing::BlockGameData::with_tables([&](WorldTables& tables) {
          tables.item_registry = Shared<ItemRegistry>::make(loot_test::registry());
          if (chests) tables.chest_loot_tables = Shared<ChestLootTables>::make(std::move(*chests).take());
          if (change) change(tables);
        })) {}

  LoadedGame& game() { return fixture_.game(); }
  testing::BlockGameFixture& fixture() { return fixture_; }

  // Sets the block and saves `entity` (when given) in its chunk's block entities.
  void put(const IVec3& at, const BlockState& state, std::optional<NbtTag> entity) {
    game().world_mut().set_block_state(at.x, at.y, at.z, fixture_.id(state));
    if (!entity) return;
    std::vector<NbtTag>& list = entities_[chunk_of(at)];
    list.push_back(std::move(*entity));
    game().world_mut().block_entities[chunk_of(at)] = BlockEntityData{
        BlockEntityData::Tag::Buffer,
        Shared<std::vector<std::uint8_t>>::make(testing::nbt_bytes(testing::list(TagId::Compound, list)))};
  }
  void set(const IVec3& at, std::string_view name) {
    game().world_mut().set_block_state(at.x, at.y, at.z, fixture_.id(name));
  }

  void carry(ItemStack stack) { PlayerInventory::make_mut(game().inventory).carried = std::move(stack); }
  // Closes the screen the way the player does; the container stays attached until `close_chest`.
  void close_screen() { PlayerInventory::make_mut(game().inventory).screen = std::monostate{}; }
  std::vector<std::optional<ItemStack>>& container_slots() {
    return PlayerInventory::make_mut(game().inventory).container->slots;
  }

 private:
  testing::BlockGameFixture fixture_;
  std::map<ChunkPos, std::vector<NbtTag>> entities_;
};

inline ItemStack unresolved_stack(std::string id, std::int32_t count) {
  return *ItemStack::new_unresolved(std::move(id), count, NbtTag{NbtCompound{}});
}

}  // namespace loam::chest_test
