#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "core/shared.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "gamedata/recipes/recipes.h"
#include "persistence/nbt.h"
#include "resources/item_registry.h"
#include "session/blocks/records/block_entities.h"
#include "session/items/saved_chest.h"

namespace {

// The few items and tags a chest lock may name.
struct LockWorld {
  loam::ItemRegistry registry;
  loam::RecipeSet recipes;
  LockWorld() {
    std::int32_t next = 0;
    for (const char* name : {"air", "stone", "stick", "white_banner"}) {
      if (!loam::ItemRegistry::insert_id(registry, next, name, false, 0)) std::abort();
    }
    recipes.item_tags[loam::ResourceId{"voxelmoor", "keys"}] = {"voxelmoor:stick"};
  }
};

// The positions the list names, each once, so that every entry is looked up as the block there.
std::vector<loam::IVec3> listed_positions(std::span<const std::uint8_t> input) {
  std::vector<loam::IVec3> out;
  auto root = loam::nbt::read_root(input);
  if (!root) return out;
  const loam::NbtList* list = root->tag.list();
  if (list == nullptr) return out;
  std::set<loam::IVec3> seen;
  for (const loam::NbtTag& element : list->elements) {
    std::array<std::int32_t, 3> at{};
    bool whole = true;
    for (std::size_t i = 0; i < 3; ++i) {
      const loam::NbtTag* tag = element.compound_get(std::array{"x", "y", "z"}[i]);
      const auto* value = tag ? tag->get_if<std::int32_t>() : nullptr;
      if (value == nullptr)
        whole = false;
      else
        at[i] = *value;
    }
    if (whole && seen.insert(loam::IVec3{at[0], at[1], at[2]}).second) out.push_back({at[0], at[1], at[2]});
    if (out.size() == 8) break;
  }
  return out;
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

// The input is the saved block-entity list of one chunk, as a region's chunk holds it. Every reader play
// runs over such a list meets it: the chest at each listed position (with and without pending loot
// allowed, its lock tried with an empty hand and with its own first item, the components its drop
// carries, its loot source traced), the chunk's sculk sensors, and the banner at each position as it is
// found, taken out, put back and dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static const LockWorld world;
  static const loam::IdTextSet game_events = {"voxelmoor:step", "voxelmoor:block_place", "voxelmoor:eat"};
  const auto input = loam::fuzz::bytes(data, size);
  const loam::BlockEntityData record{loam::BlockEntityData::Tag::Buffer,
                                     loam::Shared<std::vector<std::uint8_t>>::make(input.begin(), input.end())};
  const loam::ItemTags tags = loam::ItemTags::of(world.recipes);
  const loam::ResourceId table{"voxelmoor", "chests/fuzz"};
  const std::vector<loam::IVec3> positions = listed_positions(input);
  if (!positions.empty()) loam::fuzz::reached_reader();
  for (const loam::IVec3& at : positions) {
    const std::int32_t cx = at.x >> 4, cz = at.z >> 4;
    (void)loam::chunk_block_entity_list(record, cx, cz);
    (void)loam::sculk_sensor_block_entity_load(record, cx, cz, game_events);
    for (const bool pending : {true, false}) {
      auto chest = loam::read_chest_block_entities(record, cx, cz, at, pending);
      if (!chest || !*chest) continue;
      loam::SavedChest& c = **chest;
      (void)loam::saved_chest::read_component_patch(c);
      (void)loam::saved_chest::is_changed(c);
      (void)loam::saved_chest::read_lock(c, nullptr, false, &tags, &world.registry);
      for (const auto& slot : c.items) {
        if (!slot) continue;
        (void)loam::saved_chest::read_lock(c, &*slot, false, &tags, &world.registry);
        (void)loam::saved_chest::read_lock(c, &*slot, false, nullptr, nullptr);
        break;
      }
      (void)loam::saved_chest::check_loot_source(c, table);
      (void)loam::saved_chest::record_level_loot_source(c, table, {1, 2}, 0.5f);
    }
    (void)loam::banner_block_entity_at(record, cx, cz, at);
    (void)loam::banner_item_components(record, cx, cz, at, "voxelmoor:white_banner");
    if (auto removed = loam::remove_banner_block_entity(record, cx, cz, at)) {
      (void)loam::banner_loot_components(&removed->second);
      (void)loam::add_banner_block_entity(removed->first, cx, cz, removed->second);
    }
  }
  return 0;
}
