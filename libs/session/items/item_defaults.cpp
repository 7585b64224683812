#include "session/items/item_defaults.h"

#include <algorithm>
#include <array>

#include "core/button.h"
#include "core/wood.h"
#include "session/items/item_ids.h"

namespace loam::item_defaults {

namespace {

using item_ids::path_of;

constexpr std::uint32_t kFullStack = 64;
constexpr std::uint32_t kSmallStack = 16;
constexpr std::uint32_t kSingle = 1;

constexpr std::array<std::string_view, 30> kSingleItems = {
    "voxelmoor:beetroot_soup",
    "voxelmoor:cake",
    "voxelmoor:copper_horse_armor",
    "voxelmoor:copper_nautilus_armor",
    "voxelmoor:copper_spear",
    "voxelmoor:diamond_horse_armor",
    "voxelmoor:diamond_nautilus_armor",
    "voxelmoor:diamond_spear",
    "voxelmoor:enchanted_book",
    "voxelmoor:golden_horse_armor",
    "voxelmoor:golden_nautilus_armor",
    "voxelmoor:golden_spear",
    "voxelmoor:iron_horse_armor",
    "voxelmoor:iron_nautilus_armor",
    "voxelmoor:iron_spear",
    "voxelmoor:lava_bucket",
    "voxelmoor:leather_horse_armor",
    "voxelmoor:milk_bucket",
    "voxelmoor:mushroom_stew",
    "voxelmoor:music_disc_13",
    "voxelmoor:music_disc_cat",
    "voxelmoor:music_disc_otherside",
    "voxelmoor:netherite_spear",
    "voxelmoor:potion",
    "voxelmoor:rabbit_stew",
    "voxelmoor:shears",
    "voxelmoor:stone_spear",
    "voxelmoor:water_bucket",
    "voxelmoor:wolf_armor",
    "voxelmoor:wooden_spear",
};
constexpr std::array<std::string_view, 41> kFullStackBlocks = {
    "voxelmoor:coal_ore",
    "voxelmoor:coarse_dirt",
    "voxelmoor:copper_ore",
    "voxelmoor:deepslate_coal_ore",
    "voxelmoor:deepslate_copper_ore",
    "voxelmoor:deepslate_diamond_ore",
    "voxelmoor:deepslate_emerald_ore",
    "voxelmoor:deepslate_gold_ore",
    "voxelmoor:deepslate_iron_ore",
    "voxelmoor:deepslate_lapis_ore",
    "voxelmoor:deepslate_redstone_ore",
    "voxelmoor:diamond_block",
    "voxelmoor:diamond_ore",
    "voxelmoor:dirt",
    "voxelmoor:dirt_path",
    "voxelmoor:emerald_block",
    "voxelmoor:emerald_ore",
    "voxelmoor:farmland",
    "voxelmoor:gold_ore",
    "voxelmoor:grass_block",
    "voxelmoor:honey_block",
    "voxelmoor:iron_block",
    "voxelmoor:iron_ore",
    "voxelmoor:lapis_ore",
    "voxelmoor:lever",
    "voxelmoor:lodestone",
    "voxelmoor:moss_block",
    "voxelmoor:mycelium",
    "voxelmoor:nether_gold_ore",
    "voxelmoor:nether_quartz_ore",
    "voxelmoor:podzol",
    "voxelmoor:redstone_block",
    "voxelmoor:redstone_lamp",
    "voxelmoor:redstone_ore",
    "voxelmoor:rooted_dirt",
    "voxelmoor:snow",
    "voxelmoor:snow_block",
    "voxelmoor:stone",
    "voxelmoor:stone_bricks",
    "voxelmoor:stone_button",
    "voxelmoor:tuff",
};
constexpr std::array<std::string_view, 105> kFullStackPaths = {
    "amethyst_shard",
    "apple",
    "arrow",
    "baked_potato",
    "bamboo_block",
    "bamboo_mosaic",
    "bamboo_planks",
    "beef",
    "beetroot",
    "beetroot_seeds",
    "bone",
    "bone_meal",
    "bowl",
    "bread",
    "brick",
    "carrot",
    "charcoal",
    "chest",
    "chicken",
    "chorus_fruit",
    "clay_ball",
    "coal",
    "cobblestone",
    "cod",
    "compass",
    "cooked_beef",
    "cooked_chicken",
    "cooked_cod",
    "cooked_mutton",
    "cooked_porkchop",
    "cooked_rabbit",
    "cooked_salmon",
    "cookie",
    "copper_ingot",
    "crafting_table",
    "crimson_hyphae",
    "crimson_planks",
    "crimson_stem",
    "diamond",
    "dragon_breath",
    "dried_kelp",
    "emerald",
    "enchanted_golden_apple",
    "feather",
    "flint",
    "furnace",
    "glass",
    "glass_bottle",
    "glow_berries",
    "gold_ingot",
    "gold_nugget",
    "golden_apple",
    "golden_carrot",
    "gravel",
    "gunpowder",
    "hanging_roots",
    "heart_of_the_sea",
    "iron_ingot",
    "lapis_lazuli",
    "leather",
    "melon_seeds",
    "melon_slice",
    "mutton",
    "netherite_ingot",
    "netherite_scrap",
    "paper",
    "poisonous_potato",
    "porkchop",
    "potato",
    "prismarine_crystals",
    "pufferfish",
    "pumpkin_pie",
    "pumpkin_seeds",
    "quartz",
    "rabbit",
    "raw_copper",
    "raw_gold",
    "raw_iron",
    "recovery_compass",
    "red_sand",
    "redstone",
    "rotten_flesh",
    "salmon",
    "sand",
    "slime_ball",
    "spider_eye",
    "stick",
    "string",
    "stripped_bamboo_block",
    "stripped_crimson_hyphae",
    "stripped_crimson_stem",
    "stripped_warped_hyphae",
    "stripped_warped_stem",
    "sugar",
    "sweet_berries",
    "tipped_arrow",
    "tnt",
    "torch",
    "trapped_chest",
    "tropical_fish",
    "warped_hyphae",
    "warped_planks",
    "warped_stem",
    "wheat",
    "wheat_seeds",
};
static_assert(std::ranges::is_sorted(kSingleItems) && std::ranges::is_sorted(kFullStackBlocks) &&
              std::ranges::is_sorted(kFullStackPaths));

// Doors and trapdoors also come in iron and in every copper weathering stage.
constexpr std::array<std::string_view, 9> kMetalDoorMaterials = {
    "iron",
    "copper",
    "exposed_copper",
    "weathered_copper",
    "oxidized_copper",
    "waxed_copper",
    "waxed_exposed_copper",
    "waxed_weathered_copper",
    "waxed_oxidized_copper",
};

// The tree woods whose logs, wood and planks are stackable items (bamboo and the nether woods are
// listed by path instead).
constexpr std::array<std::string_view, 10> kTreeWoods = {"oak",      "spruce",   "birch",  "jungle",   "acacia",
                                                         "dark_oak", "mangrove", "cherry", "pale_oak", "poplar"};

struct MaterialDurability {
  std::string_view material;
  std::uint32_t durability;
};
constexpr std::array<MaterialDurability, 7> kToolDurability = {{
    {"wooden", 59},
    {"stone", 131},
    {"copper", 190},
    {"iron", 250},
    {"golden", 32},
    {"diamond", 1561},
    {"netherite", 2031},
}};
constexpr std::array<std::string_view, 6> kDamageableKinds = {"axe", "hoe", "sword", "spear", "shovel", "pickaxe"};

struct ArmourMaterial {
  std::string_view material;
  std::uint32_t factor;
};
constexpr std::array<ArmourMaterial, 7> kArmourMaterials = {{
    {"leather", 5},
    {"golden", 7},
    {"copper", 11},
    {"chainmail", 15},
    {"iron", 15},
    {"diamond", 33},
    {"netherite", 37},
}};
struct ArmourPiece {
  std::string_view piece;
  std::uint32_t base;
  EquipmentSlot slot;
};
constexpr std::array<ArmourPiece, 4> kArmourPieces = {{
    {"helmet", 11, EquipmentSlot::Head},
    {"chestplate", 16, EquipmentSlot::Chest},
    {"leggings", 15, EquipmentSlot::Legs},
    {"boots", 13, EquipmentSlot::Feet},
}};

struct SpecialEquippable {
  std::string_view id;
  EquippablePrototype prototype;
};
constexpr std::array<SpecialEquippable, 11> kSpecialEquippables = {{
    {"voxelmoor:elytra", {1, EquipmentSlot::Chest, 432}},
    {"voxelmoor:shield", {1, EquipmentSlot::Offhand, 336}},
    {"voxelmoor:turtle_helmet", {1, EquipmentSlot::Head, 275}},
    {"voxelmoor:player_head", {64, EquipmentSlot::Head, std::nullopt}},
    {"voxelmoor:zombie_head", {64, EquipmentSlot::Head, std::nullopt}},
    {"voxelmoor:dragon_head", {64, EquipmentSlot::Head, std::nullopt}},
    {"voxelmoor:piglin_head", {64, EquipmentSlot::Head, std::nullopt}},
    {"voxelmoor:creeper_head", {64, EquipmentSlot::Head, std::nullopt}},
    {"voxelmoor:carved_pumpkin", {64, EquipmentSlot::Head, std::nullopt}},
    {"voxelmoor:skeleton_skull", {64, EquipmentSlot::Head, std::nullopt}},
    {"voxelmoor:wither_skeleton_skull", {64, EquipmentSlot::Head, std::nullopt}},
}};

template <typename Table>
auto find_by(const Table& table, std::string_view key, auto projection) -> decltype(&table[0]) {
  const auto it = std::ranges::find(table, key, projection);
  return it == table.end() ? nullptr : &*it;
}

bool is_plank_wood(std::string_view wood) {
  constexpr std::string_view kPlanks = "_planks";
  return std::ranges::any_of(wood::kPlanksIds, [&](std::string_view planks) {
    const std::string_view path = planks.substr(item_ids::kNamespacePrefix.size());
    return path.substr(0, path.size() - kPlanks.size()) == wood;
  });
}

// Rule for fences, fence gates, doors and trapdoors of the plank woods (and metal doors).
bool is_stackable_fence_or_door(std::string_view path) {
  if (path == "nether_brick_fence") return true;
  constexpr std::array<std::string_view, 4> kSuffixes = {"_fence_gate", "_fence", "_trapdoor", "_door"};
  for (std::string_view suffix : kSuffixes) {
    if (!path.ends_with(suffix)) continue;
    const std::string_view material = path.substr(0, path.size() - suffix.size());
    if (is_plank_wood(material)) return true;
    const bool door = suffix == "_door" || suffix == "_trapdoor";
    return door && std::ranges::find(kMetalDoorMaterials, material) != kMetalDoorMaterials.end();
  }
  return false;
}

bool is_stackable_log_or_planks(std::string_view id, std::string_view path) {
  if (path.starts_with("stripped_")) path.remove_prefix(std::string_view("stripped_").size());
  for (std::string_view wood : kTreeWoods) {
    if (!path.starts_with(wood)) continue;
    const std::string_view rest = path.substr(wood.size());
    if (rest == "_log" || rest == "_wood") return true;
    if (rest == "_planks") return id.find(":stripped_") == std::string_view::npos;
  }
  return false;
}

}  // namespace

std::optional<std::uint32_t> default_max_stack_size(std::string_view id) {
  if (item_ids::is_banner_id(id)) return kSmallStack;
  if (std::ranges::binary_search(kSingleItems, id)) return kSingle;
  if (item_ids::stairs_kind(id) || item_ids::slab_kind(id)) return kFullStack;
  if (core::button_block_id(id) == id) return kFullStack;
  const auto path = path_of(id);
  if (!path) return std::nullopt;
  if (is_stackable_fence_or_door(*path)) return kFullStack;
  if (std::ranges::binary_search(kFullStackBlocks, id)) return kFullStack;
  if (*path == "book" || *path == "ladder" || *path == "name_tag") return kFullStack;
  if (*path == "bucket" || *path == "snowball" || *path == "ender_pearl" || *path == "honey_bottle") {
    return kSmallStack;
  }
  if (std::ranges::binary_search(kFullStackPaths, *path)) return kFullStack;
  if (item_ids::is_tool_id(id)) return kSingle;
  if (is_stackable_log_or_planks(id, *path)) return kFullStack;
  return std::nullopt;
}

std::optional<std::uint32_t> default_max_damage(std::string_view id) {
  if (id == "voxelmoor:wolf_armor") return 64;
  if (id == "voxelmoor:shears") return 238;
  if (default_max_stack_size(id) != kSingle) return std::nullopt;
  const auto path = path_of(id);
  if (!path) return std::nullopt;
  const auto underscore = path->find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const auto kind = path->substr(underscore + 1);
  if (std::ranges::find(kDamageableKinds, kind) == kDamageableKinds.end()) return std::nullopt;
  const auto* material = find_by(kToolDurability, path->substr(0, underscore), &MaterialDurability::material);
  if (!material) return std::nullopt;
  return material->durability;
}

std::optional<EquippablePrototype> special_equippable(std::string_view id) {
  if (const auto* special = find_by(kSpecialEquippables, id, &SpecialEquippable::id)) return special->prototype;
  const auto path = path_of(id);
  if (!path) return std::nullopt;
  const auto underscore = path->find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const auto* material = find_by(kArmourMaterials, path->substr(0, underscore), &ArmourMaterial::material);
  const auto* piece = find_by(kArmourPieces, path->substr(underscore + 1), &ArmourPiece::piece);
  if (!material || !piece) return std::nullopt;
  return EquippablePrototype{kSingle, piece->slot, piece->base * material->factor};
}

}  // namespace loam::item_defaults
