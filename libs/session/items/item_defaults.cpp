/*
 * Answers, from the id text alone, how high an item stacks, how much damage it takes and where it
 * is worn. The stack size comes first from a hash table built at compile time out of the fixed
 * rows, and failing that from a rule picked by the last word of the path. Damage for tools builds
 * on that stack size, since only items that do not stack get past its general rule. Wearable items
 * are resolved separately, through a list of special ids and then a material and piece pair. The
 * tables are constant and no call changes state, so calls may come in any order.
 */
#include "session/items/item_defaults.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>

#include "core/wood.h"
#include "session/items/item_ids.h"
#include "world/block_mining.h"
#include "world/button_table.h"
#include "world/collision.h"

namespace loam::item_defaults {

namespace {

using item_ids::path_of;
using item_ids::same_text;
using item_ids::text_ends_with;
using item_ids::text_starts_with;

constexpr std::uint32_t kFullStack = 64;
constexpr std::uint32_t kSmallStack = 16;
constexpr std::uint32_t kSingle = 1;

// The stack sizes given by exact id: the 30 unstackable items, the 41 blocks, the books, buckets and
// pearls and the 105 further items, by path. None of them is a banner, stairs, slab, button, fence,
// door, tool or log, so one lookup answers for those rules wherever they stand in the order.
struct FixedStack {
  std::string_view path;
  std::uint32_t max;
};
// Row order does not affect the result of a lookup, but each path should appear once: of two equal
// paths only the first is ever found.
constexpr auto kFixedStacks = std::to_array<FixedStack>({
    {"amethyst_shard", kFullStack},
    {"apple", kFullStack},
    {"arrow", kFullStack},
    {"baked_potato", kFullStack},
    {"bamboo_block", kFullStack},
    {"bamboo_mosaic", kFullStack},
    {"bamboo_planks", kFullStack},
    {"beef", kFullStack},
    {"beetroot", kFullStack},
    {"beetroot_seeds", kFullStack},
    {"beetroot_soup", kSingle},
    {"bone", kFullStack},
    {"bone_meal", kFullStack},
    {"book", kFullStack},
    {"bowl", kFullStack},
    {"bread", kFullStack},
    {"brick", kFullStack},
    {"bucket", kSmallStack},
    {"cake", kSingle},
    {"carrot", kFullStack},
    {"charcoal", kFullStack},
    {"chest", kFullStack},
    {"chicken", kFullStack},
    {"chorus_fruit", kFullStack},
    {"clay_ball", kFullStack},
    {"coal", kFullStack},
    {"coal_ore", kFullStack},
    {"coarse_dirt", kFullStack},
    {"cobblestone", kFullStack},
    {"cod", kFullStack},
    {"compass", kFullStack},
    {"cooked_beef", kFullStack},
    {"cooked_chicken", kFullStack},
    {"cooked_cod", kFullStack},
    {"cooked_mutton", kFullStack},
    {"cooked_porkchop", kFullStack},
    {"cooked_rabbit", kFullStack},
    {"cooked_salmon", kFullStack},
    {"cookie", kFullStack},
    {"copper_horse_armor", kSingle},
    {"copper_ingot", kFullStack},
    {"copper_nautilus_armor", kSingle},
    {"copper_ore", kFullStack},
    {"copper_spear", kSingle},
    {"crafting_table", kFullStack},
    {"crimson_hyphae", kFullStack},
    {"crimson_planks", kFullStack},
    {"crimson_stem", kFullStack},
    {"deepslate_coal_ore", kFullStack},
    {"deepslate_copper_ore", kFullStack},
    {"deepslate_diamond_ore", kFullStack},
    {"deepslate_emerald_ore", kFullStack},
    {"deepslate_gold_ore", kFullStack},
    {"deepslate_iron_ore", kFullStack},
    {"deepslate_lapis_ore", kFullStack},
    {"deepslate_redstone_ore", kFullStack},
    {"diamond", kFullStack},
    {"diamond_block", kFullStack},
    {"diamond_horse_armor", kSingle},
    {"diamond_nautilus_armor", kSingle},
    {"diamond_ore", kFullStack},
    {"diamond_spear", kSingle},
    {"dirt", kFullStack},
    {"dirt_path", kFullStack},
    {"dragon_breath", kFullStack},
    {"dried_kelp", kFullStack},
    {"emerald", kFullStack},
    {"emerald_block", kFullStack},
    {"emerald_ore", kFullStack},
    {"enchanted_book", kSingle},
    {"enchanted_golden_apple", kFullStack},
    {"ender_pearl", kSmallStack},
    {"farmland", kFullStack},
    {"feather", kFullStack},
    {"flint", kFullStack},
    {"furnace", kFullStack},
    {"glass", kFullStack},
    {"glass_bottle", kFullStack},
    {"glow_berries", kFullStack},
    {"gold_ingot", kFullStack},
    {"gold_nugget", kFullStack},
    {"gold_ore", kFullStack},
    {"golden_apple", kFullStack},
    {"golden_carrot", kFullStack},
    {"golden_horse_armor", kSingle},
    {"golden_nautilus_armor", kSingle},
    {"golden_spear", kSingle},
    {"grass_block", kFullStack},
    {"gravel", kFullStack},
    {"gunpowder", kFullStack},
    {"hanging_roots", kFullStack},
    {"heart_of_the_sea", kFullStack},
    {"honey_block", kFullStack},
    {"honey_bottle", kSmallStack},
    {"iron_block", kFullStack},
    {"iron_horse_armor", kSingle},
    {"iron_ingot", kFullStack},
    {"iron_nautilus_armor", kSingle},
    {"iron_ore", kFullStack},
    {"iron_spear", kSingle},
    {"ladder", kFullStack},
    {"lapis_lazuli", kFullStack},
    {"lapis_ore", kFullStack},
    {"lava_bucket", kSingle},
    {"leather", kFullStack},
    {"leather_horse_armor", kSingle},
    {"lever", kFullStack},
    {"lodestone", kFullStack},
    {"melon_seeds", kFullStack},
    {"melon_slice", kFullStack},
    {"milk_bucket", kSingle},
    {"moss_block", kFullStack},
    {"mushroom_stew", kSingle},
    {"music_disc_13", kSingle},
    {"music_disc_cat", kSingle},
    {"music_disc_otherside", kSingle},
    {"mutton", kFullStack},
    {"mycelium", kFullStack},
    {"name_tag", kFullStack},
    {"nether_gold_ore", kFullStack},
    {"nether_quartz_ore", kFullStack},
    {"netherite_ingot", kFullStack},
    {"netherite_scrap", kFullStack},
    {"netherite_spear", kSingle},
    {"paper", kFullStack},
    {"podzol", kFullStack},
    {"poisonous_potato", kFullStack},
    {"porkchop", kFullStack},
    {"potato", kFullStack},
    {"potion", kSingle},
    {"prismarine_crystals", kFullStack},
    {"pufferfish", kFullStack},
    {"pumpkin_pie", kFullStack},
    {"pumpkin_seeds", kFullStack},
    {"quartz", kFullStack},
    {"rabbit", kFullStack},
    {"rabbit_stew", kSingle},
    {"raw_copper", kFullStack},
    {"raw_gold", kFullStack},
    {"raw_iron", kFullStack},
    {"recovery_compass", kFullStack},
    {"red_sand", kFullStack},
    {"redstone", kFullStack},
    {"redstone_block", kFullStack},
    {"redstone_lamp", kFullStack},
    {"redstone_ore", kFullStack},
    {"rooted_dirt", kFullStack},
    {"rotten_flesh", kFullStack},
    {"salmon", kFullStack},
    {"sand", kFullStack},
    {"shears", kSingle},
    {"slime_ball", kFullStack},
    {"snow", kFullStack},
    {"snow_block", kFullStack},
    {"snowball", kSmallStack},
    {"spider_eye", kFullStack},
    {"stick", kFullStack},
    {"stone", kFullStack},
    {"stone_bricks", kFullStack},
    {"stone_button", kFullStack},
    {"stone_spear", kSingle},
    {"string", kFullStack},
    {"stripped_bamboo_block", kFullStack},
    {"stripped_crimson_hyphae", kFullStack},
    {"stripped_crimson_stem", kFullStack},
    {"stripped_warped_hyphae", kFullStack},
    {"stripped_warped_stem", kFullStack},
    {"sugar", kFullStack},
    {"sweet_berries", kFullStack},
    {"tipped_arrow", kFullStack},
    {"tnt", kFullStack},
    {"torch", kFullStack},
    {"trapped_chest", kFullStack},
    {"tropical_fish", kFullStack},
    {"tuff", kFullStack},
    {"warped_hyphae", kFullStack},
    {"warped_planks", kFullStack},
    {"warped_stem", kFullStack},
    {"water_bucket", kSingle},
    {"wheat", kFullStack},
    {"wheat_seeds", kFullStack},
    {"wolf_armor", kSingle},
    {"wooden_spear", kSingle},
});
// Adding or removing a row means changing this count too, so an accidental edit of the table fails
// to build.
static_assert(kFixedStacks.size() == 183);

// Every stack check starts with this lookup, so it costs one hash of a few words and, mostly, one
// probe of a table filled at compile time, confirmed by the text.
//
// Up to eight bytes of `text` from `from`, the first in the lowest byte.
constexpr std::uint64_t path_word(std::string_view text, std::size_t from) {
  // from must not exceed the length of text, or the unsigned subtraction wraps and the reads run
  // past the end. Fewer than eight bytes left leave the upper bytes zero.
  const std::size_t n = std::min<std::size_t>(8, text.size() - from);
  // The memcpy path is a shortcut for full words at run time and must give exactly what the loop
  // gives, because the table is filled through the loop at compile time and probed through either.
  // Big-endian machines keep to the loop, since a copied word would have its bytes reversed.
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little && n == 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + from, 8);
    return word;
  }
  std::uint64_t word = 0;
  // For "tnt" the bytes 0x74, 0x6E and 0x74 land at shifts 0, 8 and 16, giving 0x746E74.
  for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{static_cast<unsigned char>(text[from + i])} << (8 * i);
  return word;
}

// The length and the first and last eight bytes, mixed; paths that agree in all three only share a
// probe sequence.
constexpr std::uint64_t path_hash(std::string_view text) {
  // A path of eight bytes or fewer is already whole in its first word. Between 9 and 15 bytes the
  // two words overlap, which does no harm; beyond 16 the middle is not hashed, so lookups must
  // still compare the text.
  const std::uint64_t last = text.size() > 8 ? path_word(text, text.size() - 8) : 0;
  std::uint64_t h = (path_word(text, 0) * 0x9E3779B97F4A7C15ull) ^ (last * 0xC2B2AE3D27D4EB4Full) ^ text.size();
  // The slot is taken from the lowest nine bits only, so the shifts fold the upper bits down to
  // let them influence it.
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

// Open addressing over a power-of-two table well above the row count: each slot holds a row's
// index plus one, 0 for none, and a lookup walks from the hashed slot to the first empty one.
constexpr std::size_t kFixedSlots = 512;
// The first bound leaves more than half of the slots empty, which guarantees that every probe walk
// ends. The second keeps a row's index plus one within the single byte that a slot holds.
static_assert(kFixedStacks.size() < kFixedSlots / 2 && kFixedStacks.size() < 255);

constexpr auto kFixedStackSlots = [] {
  std::array<std::uint8_t, kFixedSlots> slots{};
  for (std::size_t i = 0; i < kFixedStacks.size(); ++i) {
    // Masking with 511 reduces the hash to a slot, and the same mask makes the walk wrap from slot
    // 511 to slot 0. It works only while kFixedSlots is a power of two.
    std::size_t slot = path_hash(kFixedStacks[i].path) & (kFixedSlots - 1);
    while (slots[slot] != 0) slot = (slot + 1) & (kFixedSlots - 1);
    slots[slot] = static_cast<std::uint8_t>(i + 1);
  }
  return slots;
}();

// Repeats the walk that filled the table, from the same hash with the same step and wrap; a change
// to one side has to be made to the other. Reaching an empty slot proves the path absent, because
// filling would have used that slot.
constexpr std::optional<std::uint32_t> fixed_stack_size(std::string_view path) {
  for (std::size_t slot = path_hash(path) & (kFixedSlots - 1); kFixedStackSlots[slot] != 0;
       slot = (slot + 1) & (kFixedSlots - 1)) {
    const FixedStack& row = kFixedStacks[kFixedStackSlots[slot] - 1];
    // Different paths can meet on one probe sequence, so only equal text counts as a hit.
    if (same_text(row.path, path)) return row.max;
  }
  return std::nullopt;
}
// Looks up each row while compiling. A row that cannot be found, or a repeated path with a
// different size, stops the build.
static_assert(std::ranges::all_of(kFixedStacks,
                                  [](const FixedStack& row) { return fixed_stack_size(row.path) == row.max; }));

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
// Spears are included here although is_tool_id does not know them; they reach the damage rule
// because the fixed rows give every spear a stack size of 1.
constexpr std::array<std::string_view, 6> kDamageableKinds = {"axe", "hoe", "sword", "spear", "shovel", "pickaxe"};

// An armour piece's maximum damage is the factor of its material times the base of its piece.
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
// Keyed by the full id, unlike the tables above, and holding stack size, slot and maximum damage.
// The rows without damage are the ones that stack to 64.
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

// Linear search comparing one member of each row, chosen by projection, with key. The result
// points into the table itself, or is null when nothing matches, so the table must outlive it.
template <typename Table>
auto find_by(const Table& table, std::string_view key, auto projection) -> decltype(&table[0]) {
  const auto it =
      std::ranges::find_if(table, [&](const auto& row) { return same_text(std::invoke(projection, row), key); });
  return it == table.end() ? nullptr : &*it;
}

// Derives the wood names from the plank ids instead of keeping a second list: an entry with the
// path "oak_planks" is cut to "oak". This relies on each entry starting with the namespace prefix
// and ending in "_planks".
bool is_plank_wood(std::string_view wood) {
  constexpr std::string_view kPlanks = "_planks";
  return std::ranges::any_of(wood::kPlanksIds, [&](std::string_view planks) {
    const std::string_view path = planks.substr(item_ids::kNamespacePrefix.size());
    return path.substr(0, path.size() - kPlanks.size()) == wood;
  });
}

// Rule for fences, fence gates, doors and trapdoors of the plank woods (and metal doors).
bool is_stackable_fence_or_door(std::string_view path) {
  // Accepted by its full name, because the suffix rule below takes a "_fence" only from a plank
  // wood.
  if (path == "nether_brick_fence") return true;
  // No suffix here is the ending of another: "_fence_gate" does not end in "_fence", and
  // "_trapdoor" has no underscore before "door". At most one can match, so their order is free and
  // the first match may settle the answer.
  constexpr std::array<std::string_view, 4> kSuffixes = {"_fence_gate", "_fence", "_trapdoor", "_door"};
  for (std::string_view suffix : kSuffixes) {
    if (!text_ends_with(path, suffix)) continue;
    const std::string_view material = path.substr(0, path.size() - suffix.size());
    if (is_plank_wood(material)) return true;
    // Metal materials are allowed for doors and trapdoors only, not for fences or gates.
    const bool door = suffix == "_door" || suffix == "_trapdoor";
    return door && std::ranges::any_of(collision::kMetalDoorMaterials,
                                       [&](std::string_view m) { return same_text(m, material); });
  }
  return false;
}

// Takes the id as well as the path because the prefix is cut from the path first, and the planks
// case still needs to know whether it was there.
bool is_stackable_log_or_planks(std::string_view id, std::string_view path) {
  if (text_starts_with(path, "stripped_")) path.remove_prefix(std::string_view("stripped_").size());
  for (std::string_view wood : kTreeWoods) {
    if (!text_starts_with(path, wood)) continue;
    // The remainder has to match in full, so a wood name followed by anything else is not accepted
    // by accident.
    const std::string_view rest = path.substr(wood.size());
    if (rest == "_log" || rest == "_wood") return true;
    // "stripped_oak_log" passes above, but "stripped_oak_planks" is refused here: the stripped
    // form counts for logs and wood only.
    if (rest == "_planks") return id.find(":stripped_") == std::string_view::npos;
  }
  return false;
}

// The rules after the fixed sizes, by the last word of the path each one needs ("_banner", "_slab",
// "_fence_gate", "_log", …). No word belongs to two rules, and a tool's word is a tool kind, which
// none of the others has, so the last word picks the one rule that can apply.
enum class WordRule : std::uint8_t { Banner, Stairs, Slab, Button, FenceOrDoor, LogOrPlanks, Tool };

// Switching on the length first leaves at most four comparisons for a word. The answer only names
// the rule to try; the rule itself still has to check the whole id.
constexpr WordRule rule_of_last_word(std::string_view word) {
  switch (word.size()) {
    case 3:
      if (word == "log") return WordRule::LogOrPlanks;
      break;
    case 4:
      if (word == "slab") return WordRule::Slab;
      // A fence gate arrives here as "gate", since only the text after the last underscore is
      // passed in.
      if (word == "door" || word == "gate") return WordRule::FenceOrDoor;
      if (word == "wood") return WordRule::LogOrPlanks;
      break;
    case 5:
      if (word == "fence") return WordRule::FenceOrDoor;
      break;
    case 6:
      if (word == "banner") return WordRule::Banner;
      if (word == "stairs") return WordRule::Stairs;
      if (word == "button") return WordRule::Button;
      if (word == "planks") return WordRule::LogOrPlanks;
      break;
    case 8:
      if (word == "trapdoor") return WordRule::FenceOrDoor;
      break;
    default: break;
  }
  // Tool is also the answer for unknown words, which is harmless because is_tool_id then rejects
  // them. "helmet" ends up here, so "iron_helmet" gets no size from this path and has to be
  // resolved by special_equippable.
  return WordRule::Tool;
}

}  // namespace

// For "voxelmoor:iron_pickaxe" the fixed rows give nothing, the last word "pickaxe" selects the
// tool rule, and the result is 1. An id that no rule accepts gives nullopt, not a default of 64.
std::optional<std::uint32_t> default_max_stack_size(std::string_view id) {
  // Every rule needs the namespace prefix.
  const auto path = path_of(id);
  if (!path) return std::nullopt;
  if (const auto fixed = fixed_stack_size(*path)) return fixed;
  // Each later rule needs an underscore before the last word of the path.
  const std::size_t underscore = path->rfind('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  bool applies = false;
  switch (rule_of_last_word(path->substr(underscore + 1))) {
    case WordRule::Banner:
      // Banners and tools return at once because their sizes are not 64; the other rules only set
      // applies.
      if (item_ids::is_banner_id(id)) return kSmallStack;
      break;
    case WordRule::Stairs: applies = block_mining::stairs_kind(id); break;
    case WordRule::Slab: applies = block_mining::slab_kind(id).has_value(); break;
    // The table's answer must be the very id that was asked for; any other result does not make
    // the item a button.
    case WordRule::Button: applies = button_table::button_block_id(id) == id; break;
    case WordRule::FenceOrDoor: applies = is_stackable_fence_or_door(*path); break;
    case WordRule::LogOrPlanks: applies = is_stackable_log_or_planks(id, *path); break;
    case WordRule::Tool:
      if (item_ids::is_tool_id(id)) return kSingle;
      break;
  }
  if (applies) return kFullStack;
  return std::nullopt;
}

std::optional<std::uint32_t> default_max_damage(std::string_view id) {
  return default_max_damage(id, default_max_stack_size(id));
}

// default_max must be the result of default_max_stack_size for this same id, as the overload above
// passes it.
std::optional<std::uint32_t> default_max_damage(std::string_view id, std::optional<std::uint32_t> default_max) {
  // These two are named outright because the split below cannot reach them: "wolf" is no tool
  // material, and "shears" has no underscore.
  if (same_text(id, "voxelmoor:wolf_armor")) return 64;
  if (same_text(id, "voxelmoor:shears")) return 238;
  // An empty default_max compares unequal to 1, so unrecognised items leave here together with the
  // stackable ones.
  if (default_max != kSingle) return std::nullopt;
  const auto path = path_of(id);
  if (!path) return std::nullopt;
  // Splits at the first underscore, so the kind is everything after the material.
  // "diamond_horse_armor" gives the kind "horse_armor", which is not listed and so has no damage,
  // while "netherite_spear" gives "spear" and 2031.
  const auto underscore = path->find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const auto kind = path->substr(underscore + 1);
  if (std::ranges::none_of(kDamageableKinds, [&](std::string_view k) { return same_text(k, kind); }))
    return std::nullopt;
  const auto* material = find_by(kToolDurability, path->substr(0, underscore), &MaterialDurability::material);
  if (!material) return std::nullopt;
  return material->durability;
}

// The special ids are tried first, and "turtle_helmet" depends on that, since "turtle" is not
// among the armour materials. Everything else needs both a known material and a known piece.
std::optional<EquippablePrototype> special_equippable(std::string_view id) {
  if (const auto* special = find_by(kSpecialEquippables, id, &SpecialEquippable::id)) return special->prototype;
  const auto path = path_of(id);
  if (!path) return std::nullopt;
  const auto underscore = path->find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const auto* material = find_by(kArmourMaterials, path->substr(0, underscore), &ArmourMaterial::material);
  const auto* piece = find_by(kArmourPieces, path->substr(underscore + 1), &ArmourPiece::piece);
  if (!material || !piece) return std::nullopt;
  // A diamond chestplate gets 16 * 33 = 528 and leather boots get 13 * 5 = 65.
  return EquippablePrototype{kSingle, piece->slot, piece->base * material->factor};
}

}  // namespace loam::item_defaults
