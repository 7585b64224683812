#pragma once

// A miniature client archive holding the registry classes: ItemIds, BlockItemIds, BlockIds, Items,
// Blocks, the block classes, EntityTypes and the entity classes, generated from small tables in the
// shapes the game's compiler gives them.
//
//   RegistryTables tables = RegistryTables::small();
//   tables.items.push_back({.field = "STICK", .name = "stick"});
//   RegistryArchive archive(tables);
//   archive.classes["net/voxelmoor/world/item/Items.class"] = my_broken_class;  // one class replaced
//   archive.add_to(game);  // a GameFolderBuilder

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/game_folder.h"

namespace loam::testing {

inline constexpr std::string_view kBlockPackage = "net/voxelmoor/world/level/block/";
inline constexpr std::string_view kEntityPackage = "net/voxelmoor/world/entity/";

enum class ItemForm : std::uint8_t { Item, Block, SpawnEgg, Colour, ColourBlocks, Copper };

struct ItemRow {
  std::string field{};  // of ItemIds, or of BlockItemIds with `block_item`
  std::string name{};   // what the reference field stands for
  ItemForm form = ItemForm::Item;
  bool block_item = false;
  std::optional<std::string> rarity{};  // "UNCOMMON", "RARE", ...
  bool fire_resistant = false;
  bool damage_resistant = false;
  bool block_description = false;
  bool generated_name = false;  // ItemIds field named by createSpawnEgg instead of a literal
};

enum class BlockForm : std::uint8_t { Plain, Constructor, Lambda, Slab, Stair, Wall, Colour, Copper };

struct BlockRow {
  std::string field{};        // of BlockItemIds (or BlockIds with `key`) and of Blocks
  std::string name{};         // the literal the reference field stands for
  std::string block_class{};  // below `kBlockPackage`; ignored by Plain, Slab, Stair, Wall and families
  BlockForm form = BlockForm::Constructor;
  bool key = false;
};

struct BlockClassRow {
  std::string name{};                     // below `kBlockPackage`
  std::string super_name = "Block";     // below `kBlockPackage`, or a full name containing '/'
  std::vector<std::string> interfaces{};  // full names
  bool own_state_definition = false;
};

struct EntityRow {
  std::string field{};         // of EntityTypes
  std::string entity_class{};  // below `kEntityPackage`
};

struct EntityClassRow {
  std::string name{};                                  // below `kEntityPackage`
  std::optional<std::string> super_name = "Entity";  // below `kEntityPackage`; none for no superclass
  bool collides = false;
};

struct RegistryTables {
  std::vector<ItemRow> items{};
  std::vector<BlockRow> blocks{};
  std::vector<BlockClassRow> block_classes{};  // the base Block class is always written
  std::vector<EntityRow> entity_types{};
  std::vector<EntityClassRow> entity_classes{};  // the base Entity class is always written

  // Air, stone, dirt and a few more of each kind; enough for every registry to build.
  static RegistryTables small();
  // `small` with `items` and `blocks` extra rows of plain shapes (for benchmarks).
  static RegistryTables scaled(std::size_t items, std::size_t blocks);
};

struct RegistryArchive {
  explicit RegistryArchive(const RegistryTables& tables);

  // Archive entry name ("net/voxelmoor/world/item/Items.class") to class bytes.
  std::map<std::string, std::vector<std::uint8_t>> classes;

  void add_to(GameFolderBuilder& game) const;
};

}  // namespace loam::testing
