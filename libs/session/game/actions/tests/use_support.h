#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "gamedata/environment/environment.h"
#include "persistence/nbt_tag.h"
#include "session/game/actions/use_chain.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/setup_state.h"
#include "session/items/item_defaults.h"
#include "testing/block_game_fixture.h"
#include "testing/breaking_state.h"
#include "testing/view_aim.h"

namespace loam::testing {

// A loot table of one roll of wheat seeds, as short grass and tilled dirt drop.
inline LootTable seeds_table(std::optional<ResourceId> sequence = std::nullopt) {
  LootEntry seeds;
  seeds.kind = LootEntry::Kind::item;
  seeds.name = ResourceId{"voxelmoor", "wheat_seeds"};
  LootPool pool;
  pool.entries.push_back(std::move(seeds));
  pool.rolls = 1;
  LootTable table;
  table.pools.push_back(std::move(pool));
  table.random_sequence = std::move(sequence);
  return table;
}

inline BlockGameData use_data() {
  BlockGameData data = BlockGameData::standard();
  for (const char* id :
       {"voxelmoor:short_grass", "voxelmoor:fern", "voxelmoor:oak_fence", "voxelmoor:chest", "voxelmoor:cauldron",
        "voxelmoor:water_cauldron", "voxelmoor:redstone_ore", "voxelmoor:lodestone", "voxelmoor:honey_block",
        "voxelmoor:mud", "voxelmoor:barrier", "voxelmoor:command_block", "voxelmoor:diamond_ore", "voxelmoor:iron_ore"})
    data.known_block_ids.insert(id);
  data.looted_blocks.insert("voxelmoor:dirt");
  data.looted_blocks.insert("voxelmoor:oak_slab");
  data.looted_blocks.insert("voxelmoor:diamond_ore");
  data.looted_blocks.insert("voxelmoor:iron_ore");
  return data;
}

// The use data with `change` made to its tables.
inline BlockGameData use_data(std::function<void(WorldTables&)> change) {
  BlockGameData data = use_data();
  data.tables = std::move(change);
  return data;
}

// Short grass drops seeds, as plants washed away by a bucket do; the data's own changes to the tables
// come after.
inline BlockGameData with_seed_loot(BlockGameData data) {
  data.tables = [test = std::move(data.tables)](WorldTables& t) {
    BlockLootTables tables = **t.block_loot_tables;
    tables.blocks->emplace(ResourceId{"voxelmoor", "blocks/short_grass"}, seeds_table());
    t.block_loot_tables = Shared<BlockLootTables>::make(std::move(tables));
    if (test) test(t);
  };
  return data;
}

// A game over the block fixture world with the real block, loot, item and inventory rules. The
// player stands at (8.5, 32, 8.5) looking north, with an empty inventory.
class UseFixture {
 public:
  explicit UseFixture(const std::function<void(WorldFixture&)>& build = {}, BlockGameData data = use_data())
      : fx_(build, with_seed_loot(std::move(data))) {
    LoadedGame& g = fx_.game();
    g.player.position = {8.5, 32.0, 8.5};
    g.player.yaw = 0.0f;
    g.player.pitch = 0.0f;
    PlayerInventory::make_mut(g.inventory) = PlayerInventory::make();
  }

  LoadedGame& game() { return fx_.game(); }
  BlockGameFixture& blocks() { return fx_; }
  std::vector<std::pair<IVec3, std::string>> dropped() const { return fx_.dropped(); }
  testing::QueuedFluidTicks fluids() const { return fx_.fluids(); }
  BlockState at(const IVec3& p) const { return fx_.state_at(p); }
  bool set(const IVec3& p, const BlockState& s) { return fx_.set(p, s); }

  void mode(std::uint8_t m) { game().player.game_mode = static_cast<GameMode>(m); }
  void evaporation(bool evaporates) {
    restore::set_water_evaporation_environment(game().setup,
                                               Shared<BooleanAttribute>::make(BooleanAttribute{evaporates, {}}));
  }

  // The maximum is the item's own, armour's from its equippable prototype.
  static ItemStack stack(std::string item, std::int32_t count = 1, NbtTag components = NbtCompound{}) {
    const std::optional<EquippablePrototype> armour = item_defaults::special_equippable(item);
    const std::uint32_t max =
        item_defaults::default_max_stack_size(item).value_or(armour ? armour->max_stack_size : 64);
    return *ItemStack::make(std::move(item), count, max, std::move(components));
  }
  // Puts `count` of `item` into the selected hotbar slot (0).
  void hold(std::string item, std::int32_t count = 1, NbtTag components = NbtCompound{}) {
    PlayerInventory& inv = PlayerInventory::make_mut(game().inventory);
    inv.selected_slot = 0;
    inv.main[0] = stack(std::move(item), count, std::move(components));
  }
  void hold_offhand(std::string item, std::int32_t count = 1) {
    PlayerInventory::make_mut(game().inventory).offhand = stack(std::move(item), count);
  }
  const ItemStack* main() { return game().inventory->slot(ItemSlotKind::Main, 0); }
  // The wear the main-hand stack carries; -1 without a stack.
  std::int32_t main_damage() {
    const ItemStack* held = main();
    if (held == nullptr) return -1;
    const NbtTag* damage = held->components.compound_get("voxelmoor:damage");
    return damage ? damage->as_i32().value_or(-1) : 0;
  }
  // Every main slot but the selected one holds a full stack of stone.
  void fill_inventory() {
    PlayerInventory& inv = PlayerInventory::make_mut(game().inventory);
    for (std::size_t i = 1; i < inv.main.size(); ++i) inv.main[i] = stack("voxelmoor:stone", 64);
  }
  // How many items of `item` the main slots hold.
  std::int32_t count_of(std::string_view item) {
    std::int32_t total = 0;
    for (const auto& cell : game().inventory->main) {
      if (cell && cell->id == item) total += cell->count;
    }
    return total;
  }

  // The view looks at the centre of `block`'s face `face` from just outside it.
  void aim(const IVec3& block, const IVec3& face) { view_face_from(game(), face_centre(block, face), face); }
  // The stacks the player threw, as dropped items in the game.
  std::vector<ItemStack> thrown() {
    std::vector<ItemStack> out;
    for (const ItemEntity& item : game().items.items) out.push_back(item.stack);
    return out;
  }
  void use() {
    game().player.actions.use_cooldown = 0;
    use_chain::use(game());
  }

 private:
  BlockGameFixture fx_;
};

// The components of a water bottle.
inline NbtTag water_potion() {
  NbtCompound contents;
  contents.entries.push_back(NbtEntry{tarn::from_str("potion"), NbtTag(tarn::from_str("voxelmoor:water"))});
  NbtCompound components;
  components.entries.push_back(NbtEntry{tarn::from_str("voxelmoor:potion_contents"), NbtTag(std::move(contents))});
  return NbtTag(std::move(components));
}

}  // namespace loam::testing
