/*
 * Decides whether a component patch, an NBT compound of component names and values, is acceptable
 * for an item id, and works out the stack maximum that follows from it. Two tables pair component
 * names with rules: each entry is looked up by name, tested against its row and recorded in a bit
 * set, which exposes repeated names and components that stand beside their own removal marker.
 * `ComponentPatch::validate` tries the prototype table first, then the same table with enchantment
 * maps checked apart, and last the equipment table. The checks keep no state between calls, and a
 * refusal is returned as `{}`.
 */
#include "session/items/component_patch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <optional>
#include <vector>

#include "resources/resource_id.h"
#include "session/items/chest_components.h"
#include "session/items/consumables.h"
#include "session/items/custom_tool.h"
#include "session/items/item_defaults.h"
#include "session/items/item_ids.h"
#include "session/items/item_readers.h"
#include "session/items/item_stack.h"
#include "world/plain_blocks.h"

namespace loam {

namespace {

// Both bounds are inclusive and are shared by the listed enchantments and the level maps, so level
// 0 and level 256 are refused in either.
constexpr std::int32_t kMinEnchantmentLevel = 1;
constexpr std::int32_t kMaxEnchantmentLevel = 255;
constexpr std::string_view kEnchantmentsKey = "voxelmoor:enchantments";
constexpr std::string_view kStoredEnchantmentsKey = "voxelmoor:stored_enchantments";
constexpr std::string_view kEnchantedBook = "voxelmoor:enchanted_book";

// Which items a row of the prototype table applies to.
enum class Applies : std::uint8_t { All, Durable, Banner, Potion, Compass, UseRemainder };

// What a row demands of the entry's value.
enum class Rule : std::uint8_t {
  // The one rule whose value also changes the result: the entry loops read it a second time to
  // replace the maximum they return.
  MaxStackSize,
  DamageInt,
  BannerPatterns,
  Name,
  PotionContents,
  FloatNotNegative,
  Marker,
  Compound,
  BreakSound,
  DamageResistant,
  Animation,
  FloatUnit,
  AttackRange,
  Number,
  GlintByte,
  Tool,
  Lodestone,
  Food,
  Consumable,
  UseRemainder,
  // Narrower than `LevelMap`: the names must come from `kListedEnchantments`, while `LevelMap`
  // takes any key that parses as a resource id.
  ListedEnchantments,
  // The value is not examined; the entry only has to have a row and appear once.
  Any,
  Equippable,
  EmptyCompound,
  List,
  LevelMap,
  StoredLevelMap,
};

// A leading `!` in the name marks the row for a component's removal. `applies` is read only by
// `prototype_check`; the equipment loop goes by the rule alone.
struct Row {
  std::string_view name;
  Applies applies;
  Rule rule;
};

// A row's position is also its bit in `RowSet`. Rows can be reordered, because the length index
// and the exclusive pairs are rebuilt from the names at compile time, but a table cannot grow past
// 64 rows.
constexpr auto kPrototypeRows = std::to_array<Row>({
    {"voxelmoor:max_stack_size", Applies::All, Rule::MaxStackSize},
    {"voxelmoor:damage", Applies::Durable, Rule::DamageInt},
    {"voxelmoor:banner_patterns", Applies::Banner, Rule::BannerPatterns},
    {"voxelmoor:custom_name", Applies::Banner, Rule::Name},
    {"!voxelmoor:banner_patterns", Applies::Banner, Rule::Marker},
    {"voxelmoor:potion_contents", Applies::Potion, Rule::PotionContents},
    {"voxelmoor:potion_duration_scale", Applies::Potion, Rule::FloatNotNegative},
    {"!voxelmoor:potion_duration_scale", Applies::Potion, Rule::Marker},
    {"voxelmoor:custom_data", Applies::All, Rule::Compound},
    {"voxelmoor:break_sound", Applies::All, Rule::BreakSound},
    {"!voxelmoor:break_sound", Applies::All, Rule::Marker},
    {"voxelmoor:damage_resistant", Applies::All, Rule::DamageResistant},
    {"!voxelmoor:damage_resistant", Applies::All, Rule::Marker},
    {"voxelmoor:attack_animation", Applies::All, Rule::Animation},
    {"!voxelmoor:attack_animation", Applies::All, Rule::Marker},
    {"voxelmoor:interact_animation", Applies::All, Rule::Animation},
    {"!voxelmoor:interact_animation", Applies::All, Rule::Marker},
    {"!voxelmoor:piercing_weapon", Applies::All, Rule::Marker},
    {"voxelmoor:minimum_attack_charge", Applies::All, Rule::FloatUnit},
    {"!voxelmoor:minimum_attack_charge", Applies::All, Rule::Marker},
    {"voxelmoor:attack_range", Applies::All, Rule::AttackRange},
    {"!voxelmoor:attack_range", Applies::All, Rule::Marker},
    {"voxelmoor:dyed_color", Applies::All, Rule::Number},
    {"voxelmoor:enchantment_glint_override", Applies::All, Rule::GlintByte},
    {"!voxelmoor:enchantment_glint_override", Applies::All, Rule::Marker},
    {"!voxelmoor:tool", Applies::All, Rule::Marker},
    {"voxelmoor:tool", Applies::All, Rule::Tool},
    {"voxelmoor:lodestone_tracker", Applies::Compass, Rule::Lodestone},
    {"!voxelmoor:lodestone_tracker", Applies::Compass, Rule::Marker},
    {"voxelmoor:food", Applies::All, Rule::Food},
    {"!voxelmoor:food", Applies::All, Rule::Marker},
    {"voxelmoor:consumable", Applies::All, Rule::Consumable},
    {"!voxelmoor:consumable", Applies::All, Rule::Marker},
    {"voxelmoor:use_remainder", Applies::UseRemainder, Rule::UseRemainder},
    {"!voxelmoor:use_remainder", Applies::All, Rule::Marker},
    {"voxelmoor:enchantments", Applies::Durable, Rule::ListedEnchantments},
});

// Components that may not be patched and removed at once.
constexpr std::array<std::string_view, 14> kPrototypeExclusive = {
    "damage_resistant",
    "potion_duration_scale",
    "break_sound",
    "enchantment_glint_override",
    "tool",
    "lodestone_tracker",
    "banner_patterns",
    "attack_animation",
    "interact_animation",
    "attack_range",
    "food",
    "consumable",
    "use_remainder",
    "minimum_attack_charge",
};

// The equipment rules; the damage row needs a base maximum of 1 and the stored enchantments row an
// enchanted book, both checked beside the rule.
constexpr auto kEquipmentRows = std::to_array<Row>({
    {"voxelmoor:trim", Applies::All, Rule::Compound},
    {"voxelmoor:lore", Applies::All, Rule::Any},
    {"voxelmoor:damage", Applies::All, Rule::DamageInt},
    {"voxelmoor:profile", Applies::All, Rule::Compound},
    {"voxelmoor:item_name", Applies::All, Rule::Any},
    {"voxelmoor:dyed_color", Applies::All, Rule::Number},
    {"voxelmoor:equippable", Applies::All, Rule::Equippable},
    {"!voxelmoor:equippable", Applies::All, Rule::Marker},
    {"voxelmoor:custom_data", Applies::All, Rule::Compound},
    {"voxelmoor:repair_cost", Applies::All, Rule::Number},
    {"voxelmoor:unbreakable", Applies::All, Rule::EmptyCompound},
    {"voxelmoor:custom_name", Applies::All, Rule::Any},
    {"voxelmoor:custom_model_data", Applies::All, Rule::Compound},
    {"voxelmoor:break_sound", Applies::All, Rule::BreakSound},
    {"!voxelmoor:break_sound", Applies::All, Rule::Marker},
    {"voxelmoor:attack_range", Applies::All, Rule::AttackRange},
    {"!voxelmoor:attack_range", Applies::All, Rule::Marker},
    {"voxelmoor:enchantments", Applies::All, Rule::LevelMap},
    {"voxelmoor:stored_enchantments", Applies::All, Rule::StoredLevelMap},
    {"voxelmoor:max_stack_size", Applies::All, Rule::MaxStackSize},
    {"voxelmoor:damage_resistant", Applies::All, Rule::DamageResistant},
    {"!voxelmoor:damage_resistant", Applies::All, Rule::Marker},
    {"voxelmoor:attribute_modifiers", Applies::All, Rule::List},
    {"!voxelmoor:attribute_modifiers", Applies::All, Rule::Marker},
    {"voxelmoor:minimum_attack_charge", Applies::All, Rule::FloatUnit},
    {"!voxelmoor:minimum_attack_charge", Applies::All, Rule::Marker},
    {"voxelmoor:enchantment_glint_override", Applies::All, Rule::GlintByte},
    {"!voxelmoor:enchantment_glint_override", Applies::All, Rule::Marker},
});

// Each name here needs both a plain and a `!` row in `kEquipmentRows`; otherwise `exclusive_pairs`
// stops the build.
constexpr std::array<std::string_view, 5> kEquipmentExclusive = {
    "enchantment_glint_override", "break_sound", "damage_resistant", "minimum_attack_charge", "attack_range",
};

constexpr std::array<std::string_view, 4> kListedEnchantments = {"voxelmoor:efficiency", "voxelmoor:unbreaking",
                                                                 "voxelmoor:silk_touch", "voxelmoor:fortune"};

using RowSet = std::bitset<64>;

// Per name length, the rows whose names have it, as bits: a name is compared only with those.
constexpr std::size_t kLongestRowName = 48;

// Element L of the result has bit i set when the name of row i is L characters long. In
// `kPrototypeRows`, "voxelmoor:tool" (row 26) and "voxelmoor:food" (row 29) are the only names of
// 14 characters, so element 14 holds just bits 26 and 29.
template <std::size_t N>
consteval std::array<std::uint64_t, kLongestRowName + 1> rows_by_length(const std::array<Row, N>& rows) {
  // Each row needs its own bit in a 64-bit word; with more rows the shift below would run past the
  // word's width.
  static_assert(N <= 64);
  std::array<std::uint64_t, kLongestRowName + 1> out{};
  for (std::size_t i = 0; i < N; ++i) {
    // Reaching a `throw` during constant evaluation is a compile error, so a name too long for the
    // index is caught in the build and never written outside `out`.
    if (rows[i].name.size() > kLongestRowName) throw "a row name longer than kLongestRowName";
    out[rows[i].name.size()] |= std::uint64_t{1} << i;
  }
  return out;
}

// Names that are not ASCII, or not valid UTF-16, match no row; the first row of the name decides.
template <std::size_t N>
std::optional<std::size_t> row_index(const std::array<Row, N>& rows,
                                     const std::array<std::uint64_t, kLongestRowName + 1>& by_length,
                                     const TarnString& name) {
  // Guards the array access below, since `by_length` ends at `kLongestRowName`.
  if (name.size() > kLongestRowName) return std::nullopt;
  // `candidates & (candidates - 1)` clears the lowest set bit, so rows are tried in ascending
  // order. For "voxelmoor:food" in the prototype table, row 26 is compared and fails, its bit is
  // cleared, and row 29 matches.
  for (std::uint64_t candidates = by_length[name.size()]; candidates != 0; candidates &= candidates - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(candidates));
    if (item_ids::units_eq(name, rows[i].name)) return i;
  }
  return std::nullopt;
}

// Resolves a row by name at compile time, so renaming or removing the row breaks the build instead
// of leaving a stale index behind.
template <std::size_t N>
consteval std::size_t row_of(const std::array<Row, N>& rows, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (rows[i].name == name) return i;
  }
  throw "no such row";
}

// The rows of each component and of its removal marker, found once from the names.
struct RowPair {
  // Both fields are row positions, usable directly as bits of a `RowSet`.
  std::size_t component;
  std::size_t marker;
};

// Scans the whole table once for each component and notes where its plain and `!` rows stand. For
// "tool" in `kPrototypeRows` this gives component 26 and marker 25; the two rows may come in
// either order.
template <std::size_t N, std::size_t M>
consteval std::array<RowPair, M> exclusive_pairs(const std::array<Row, N>& rows,
                                                 const std::array<std::string_view, M>& components) {
  std::array<RowPair, M> out{};
  for (std::size_t c = 0; c < M; ++c) {
    // N is one past the last row and so stands for "not found" until a match overwrites it.
    out[c] = {N, N};
    for (std::size_t i = 0; i < N; ++i) {
      const std::string_view name = rows[i].name;
      const bool is_marker = name.starts_with('!');
      // The `!` is removed before the namespace, so "!voxelmoor:tool" and "voxelmoor:tool" both
      // reduce to "tool" for the comparison.
      const std::string_view plain = name.substr(is_marker ? 1 : 0);
      if (!plain.starts_with(item_ids::kNamespacePrefix) ||
          plain.substr(item_ids::kNamespacePrefix.size()) != components[c]) {
        continue;
      }
      (is_marker ? out[c].marker : out[c].component) = i;
    }
    // A leftover N would make `component_and_marker` test a bit that belongs to no row, so a pair
    // with a missing half does not compile.
    if (out[c].component == N || out[c].marker == N) throw "a component without both rows";
  }
  return out;
}

constexpr auto kPrototypeRowsByLength = rows_by_length(kPrototypeRows);
constexpr auto kEquipmentRowsByLength = rows_by_length(kEquipmentRows);
// `validate` tests these two bits to see whether the patch itself sets or removes the equippable
// component.
constexpr std::size_t kEquippableRow = row_of(kEquipmentRows, "voxelmoor:equippable");
constexpr std::size_t kEquippableMarkerRow = row_of(kEquipmentRows, "!voxelmoor:equippable");
constexpr auto kPrototypePairs = exclusive_pairs(kPrototypeRows, kPrototypeExclusive);
constexpr auto kEquipmentPairs = exclusive_pairs(kEquipmentRows, kEquipmentExclusive);

// Meant to run after all entries are recorded, since a component and its marker can come in either
// order in the patch.
template <std::size_t M>
bool component_and_marker(const RowSet& seen, const std::array<RowPair, M>& pairs) {
  return std::ranges::any_of(pairs, [&](const RowPair& p) { return seen.test(p.component) && seen.test(p.marker); });
}

bool is_empty_compound(const NbtTag& value) {
  const auto* c = value.compound();
  return c && c->entries.empty();
}

// The lower bound is tested first, so the cast to unsigned only ever sees positive numbers. An
// empty result means refusal; the entry loops dereference it only after `value_meets` has accepted
// the same value.
std::optional<std::uint32_t> max_stack_size_reading(const NbtTag& value) {
  const auto v = value.as_i32();
  if (!v || *v < 1 || static_cast<std::uint32_t>(*v) > kMaxStackSizeLimit) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

bool parses_as_resource_id(const TarnString& units) { return custom_tool::resource_id_units_valid(units); }

bool is_dye_color_units(const TarnString& units) {
  return std::ranges::any_of(item_ids::kDyeColors,
                             [&](std::string_view color) { return item_ids::units_eq(units, color); });
}

// A compound of exactly the two named entries, each once; the values through `a` and `b`.
bool exact_pair(const NbtTag& value, std::string_view first, std::string_view second, const NbtTag*& a,
                const NbtTag*& b) {
  const auto* c = value.compound();
  // With exactly two entries and each name taken at most once, reaching the end of the loop means
  // both were found.
  if (!c || c->entries.size() != 2) return false;
  a = b = nullptr;
  for (const NbtEntry& e : c->entries) {
    // The `!a` test sends a repeated name to the final branch: two "pattern" entries fill `a` once
    // and then fail. The pointers refer into `value` and last only as long as it does; after a
    // false return they may be only partly set.
    if (item_ids::units_eq(e.name, first) && !a) {
      a = &e.value;
    } else if (item_ids::units_eq(e.name, second) && !b) {
      b = &e.value;
    } else {
      return false;
    }
  }
  return a && b;
}

// A layer is a dye color plus a pattern, and the pattern is either a resource id string or an
// inline compound of an asset id and a translation key.
bool banner_pattern_valid(const NbtTag& layer) {
  const NbtTag* pattern = nullptr;
  const NbtTag* color = nullptr;
  if (!exact_pair(layer, "pattern", "color", pattern, color)) return false;
  if (!color->string() || !is_dye_color_units(*color->string())) return false;
  // A string pattern is settled here; only other tags go on to be read as the inline form.
  if (const auto* id = pattern->string()) return parses_as_resource_id(*id);
  const NbtTag* asset = nullptr;
  const NbtTag* key = nullptr;
  if (!exact_pair(*pattern, "asset_id", "translation_key", asset, key)) return false;
  return asset->string() && parses_as_resource_id(*asset->string()) && key->string();
}

bool banner_patterns_valid(const NbtTag& value) {
  const auto* list = value.list();
  if (!list) return false;
  // A list whose element type is not Compound passes only as the untyped empty list, with type End
  // and no elements. An empty list of strings, say, is refused, while an empty list of compounds
  // passes through the loop below.
  if (list->element_type != TagId::Compound) return list->elements.empty() && list->element_type == TagId::End;
  for (const NbtTag& layer : list->elements) {
    if (!banner_pattern_valid(layer)) return false;
  }
  return true;
}

// An empty compound passes. A map refused here, for example over an enchantment that is not
// listed, may still be accepted by `prototype_with_enchantments`, which judges the map by
// `enchantment_levels_valid`.
bool listed_enchantments_valid(const NbtTag& value) {
  const auto* c = value.compound();
  if (!c) return false;
  std::bitset<kListedEnchantments.size()> seen;
  for (const NbtEntry& e : c->entries) {
    const auto it =
        std::ranges::find_if(kListedEnchantments, [&](std::string_view n) { return item_ids::units_eq(e.name, n); });
    if (it == kListedEnchantments.end()) return false;
    const auto index = static_cast<std::size_t>(it - kListedEnchantments.begin());
    // A compound's entries are a plain sequence here, so a name can occur twice and has to be
    // caught by hand.
    if (seen.test(index)) return false;
    seen.set(index);
    const auto* level = e.value.get_if<std::int32_t>();
    if (!level || *level < kMinEnchantmentLevel || *level > kMaxEnchantmentLevel) return false;
  }
  return true;
}

// Both bounds are inclusive, and without `high` there is no upper limit. NaN is refused because
// its comparison with `low` is false.
bool float_within(const NbtTag& value, float low, std::optional<float> high) {
  const auto v = custom_tool::component_f32(value);
  return v && *v >= low && (!high || *v <= *high);
}

bool equippable_valid(const NbtTag& value) {
  const NbtTag* slot = value.compound_get("slot");
  return slot && equipment_slot::parse(*slot).has_value();
}

// Whether an entry's value meets its row's rule; `components` is the whole patch.
bool value_meets(Rule rule, std::string_view id, const NbtTag& value, const NbtTag& components) {
  switch (rule) {
    case Rule::MaxStackSize: return max_stack_size_reading(value).has_value();
    case Rule::DamageInt: {
      const auto* damage = value.get_if<std::int32_t>();
      return damage && *damage >= 0;
    }
    case Rule::BannerPatterns: return banner_patterns_valid(value);
    case Rule::Name: return value.string() || value.list() || value.compound();
    // The one rule that reads the whole patch instead of its own entry's value.
    case Rule::PotionContents: return items::potion_contents_valid(components);
    case Rule::FloatNotNegative: return float_within(value, 0.0f, std::nullopt);
    case Rule::Marker:  // removal markers hold an empty Compound
    case Rule::EmptyCompound: return is_empty_compound(value);
    case Rule::Compound: return value.compound() != nullptr;
    case Rule::BreakSound: return items::item_break_sound(value).has_value();
    case Rule::DamageResistant: return items::damage_resistant_valid(value);
    case Rule::Animation: return items::read_attack_animation(value).has_value();
    case Rule::FloatUnit: return float_within(value, 0.0f, 1.0f);
    case Rule::AttackRange: return attack_range::parse(value).has_value();
    case Rule::Number: return value.is_numeric();
    case Rule::GlintByte: {
      const auto* b = value.get_if<std::int8_t>();
      return b && (*b == 0 || *b == 1);
    }
    case Rule::Tool: return tools::decode_tool_component(value).has_value();
    case Rule::Lodestone: return custom_tool::read_lodestone_tracker(value).has_value();
    case Rule::Food: return items::read_food(value).has_value();
    case Rule::Consumable: return items::consumable_valid(value).valid;
    case Rule::UseRemainder: return items::read_use_remainder(value).has_value();
    case Rule::ListedEnchantments: return listed_enchantments_valid(value);
    case Rule::Any: return true;
    case Rule::Equippable: return equippable_valid(value);
    case Rule::List: return value.list() != nullptr;
    case Rule::LevelMap: return enchantment_levels_valid(value);
    // The item id is part of this rule: stored enchantments are refused on everything but the
    // enchanted book, however well formed the map is.
    case Rule::StoredLevelMap: return id == kEnchantedBook && enchantment_levels_valid(value);
  }
  // Reached only by a value outside the enumeration, which counts as a refusal.
  return false;
}

// The item classes rows ask about, looked up at most once per check.
class ItemFacts {
 public:
  // Holds only a view of the id, so the string behind it must outlive the object.
  ItemFacts(std::string_view id, std::uint32_t default_max) : id_(id), default_max_(default_max) {}
  std::string_view id() const { return id_; }
  // The lookup waits until a Durable row asks for it. `durable_known_` is kept apart from the
  // answer so that a "no" is remembered as well and not looked up again.
  bool durable() {
    if (!durable_known_) {
      durable_ = item_defaults::default_max_damage(id_, default_max_).has_value();
      durable_known_ = true;
    }
    return durable_;
  }

 private:
  std::string_view id_;
  std::uint32_t default_max_;
  bool durable_known_ = false;
  bool durable_ = false;
};

bool applies_to(Applies applies, ItemFacts& item) {
  const std::string_view id = item.id();
  switch (applies) {
    case Applies::All: return true;
    case Applies::Durable: return item.durable();
    case Applies::Banner: return item_ids::is_banner_id(id);
    case Applies::Potion: return id == "voxelmoor:potion" || id == "voxelmoor:tipped_arrow";
    case Applies::Compass: return id == "voxelmoor:compass";
    // Limits only setting a remainder; the `!voxelmoor:use_remainder` row applies to all items.
    case Applies::UseRemainder: return items::food_defaults(id).has_value() || plain_blocks::is_plain_block_id(id);
  }
  return false;
}

bool is_enchantment_map(const NbtEntry& entry) {
  return item_ids::units_eq(entry.name, kEnchantmentsKey) || item_ids::units_eq(entry.name, kStoredEnchantmentsKey);
}

// `item_prototype` over the patch's entries, leaving out enchantment maps when `skip_enchantments`.
// The item's default maximum comes from the caller, which looks it up once for all the checks of a
// stack: it is the costliest part of checking a plain patch.
PatchCheck prototype_check(std::string_view id, std::optional<std::uint32_t> default_max, const NbtTag& components,
                           bool skip_enchantments) {
  // An item without a default maximum is refused whatever its patch holds, even an empty one.
  if (!default_max) return {};
  // Chests get a first attempt with their own reader over the whole patch. If it declines, the
  // patch still goes through the table like that of any other item.
  if (id == "voxelmoor:chest" || id == "voxelmoor:trapped_chest") {
    bool chest_accepted = false;
    if (!skip_enchantments) {
      chest_accepted = chest_components::read(components).has_value();
    } else if (const auto* c = components.compound()) {
      // The reader takes a complete tag, so a copy without the enchantment maps is built for it;
      // `components` stays unchanged.
      NbtCompound rest;
      for (const NbtEntry& e : c->entries) {
        if (!is_enchantment_map(e)) rest.entries.push_back(e);
      }
      chest_accepted = chest_components::read(NbtTag(std::move(rest))).has_value();
    }
    // A patch accepted this way keeps the item's default maximum.
    if (chest_accepted) return {true, *default_max};
  }
  const auto* compound = components.compound();
  if (!compound) return {};
  RowSet seen;
  std::uint32_t max = *default_max;
  ItemFacts item(id, *default_max);
  for (const NbtEntry& entry : compound->entries) {
    // Skipped maps are neither validated nor recorded here, so a caller passing
    // `skip_enchantments` must have checked them first, as `prototype_with_enchantments` does.
    if (skip_enchantments && is_enchantment_map(entry)) continue;
    const auto index = row_index(kPrototypeRows, kPrototypeRowsByLength, entry.name);
    // One entry with an unknown name, or a name seen before, refuses the whole patch.
    if (!index || seen.test(*index)) return {};
    seen.set(*index);
    const Row& row = kPrototypeRows[*index];
    if (!applies_to(row.applies, item) || !value_meets(row.rule, id, entry.value, components)) return {};
    // The dereference relies on `value_meets` having accepted this value on the line above.
    if (row.rule == Rule::MaxStackSize) max = *max_stack_size_reading(entry.value);
  }
  if (component_and_marker(seen, kPrototypePairs)) return {};
  // An item that does not stack by default cannot be made stackable: a default of 1 patched to 16
  // is refused, while a default of 64 lowered to 1 gives `{true, 1}`.
  if (*default_max == 1 && max != 1) return {};
  return {true, max};
}

// Declared ahead because `item_prototype_with_enchantments` calls it before its definition.
PatchCheck prototype_with_enchantments(std::string_view id, std::optional<std::uint32_t> default_max,
                                       const NbtTag& components);

}  // namespace

// The strict form: an enchantments entry passes only through its table row, so only for durable
// items and listed enchantments, and stored enchantments have no row at all.
PatchCheck item_prototype(std::string_view id, const NbtTag& components) {
  return prototype_check(id, item_defaults::default_max_stack_size(id), components, false);
}

// Accepts a compound of resource ids with levels from 1 to 255, including an empty one; the ids
// are checked for form, not against a list.
bool enchantment_levels_valid(const NbtTag& value) {
  const auto* compound = value.compound();
  if (!compound) return false;
  std::vector<ResourceId> seen;
  seen.reserve(compound->entries.size());
  for (const NbtEntry& entry : compound->entries) {
    auto id = custom_tool::parse_resource_id(entry.name);
    // Duplicates are compared as parsed ids, so two spellings that parse to the same id count as a
    // repeat.
    if (!id || std::ranges::find(seen, *id) != seen.end()) return false;
    const auto level = entry.value.as_i32();
    if (!level || *level < kMinEnchantmentLevel || *level > kMaxEnchantmentLevel) return false;
    seen.push_back(std::move(*id));
  }
  return true;
}

PatchCheck item_prototype_with_enchantments(std::string_view id, const NbtTag& components) {
  return prototype_with_enchantments(id, item_defaults::default_max_stack_size(id), components);
}

namespace {

// Checks the enchantment maps by the looser level rule and leaves the other entries to the table.
// For an enchanted book with stored enchantments and custom data, the plain check refuses because
// the stored map has no row; the loop then accepts the map, and the second check only has the
// custom data left to judge.
PatchCheck prototype_with_enchantments(std::string_view id, std::optional<std::uint32_t> default_max,
                                       const NbtTag& components) {
  if (const PatchCheck plain = prototype_check(id, default_max, components, false); plain.accepted) return plain;
  const auto* compound = components.compound();
  if (!compound) return {};
  bool enchantments = false;
  bool stored = false;
  for (const NbtEntry& entry : compound->entries) {
    const bool is_enchantments = item_ids::units_eq(entry.name, kEnchantmentsKey);
    const bool is_stored = !is_enchantments && item_ids::units_eq(entry.name, kStoredEnchantmentsKey);
    if (!is_enchantments && !is_stored) continue;
    // The reference selects the flag for this kind of map, so one test catches a repeat of either
    // kind.
    bool& seen = is_enchantments ? enchantments : stored;
    if (seen || (is_stored && id != kEnchantedBook) || !enchantment_levels_valid(entry.value)) return {};
    seen = true;
  }
  // Without a map to set aside, the second check would see the same entries as the first and
  // refuse them again.
  if (!enchantments && !stored) return {};
  return prototype_check(id, default_max, components, true);
}

}  // namespace

// The three attempts run from the prototype rules to the equipment rules, and the first acceptance
// decides the maximum. The default maximum is looked up once here and handed to the checks.
PatchCheck ComponentPatch::validate(std::string_view id, const NbtTag& components) {
  const auto default_max = item_defaults::default_max_stack_size(id);
  if (const PatchCheck prototype = prototype_with_enchantments(id, default_max, components); prototype.accepted) {
    return prototype;
  }
  const auto equippable = item_defaults::special_equippable(id);
  // A special equippable's own maximum takes precedence over the item's default and is the base
  // for the damage and stacking rules below; it also lets an item without a default maximum go on.
  const auto base = equippable ? std::optional(equippable->max_stack_size) : default_max;
  if (!base) return {};
  const auto* compound = components.compound();
  if (!compound) return {};
  RowSet seen;
  std::uint32_t max = *base;
  for (const NbtEntry& entry : compound->entries) {
    const auto index = row_index(kEquipmentRows, kEquipmentRowsByLength, entry.name);
    if (!index || seen.test(*index)) return {};
    seen.set(*index);
    const Row& row = kEquipmentRows[*index];
    // Damage is accepted only where the base maximum is 1. The base counts, not a `max_stack_size`
    // in the same patch, so the order of the entries does not matter.
    if (row.rule == Rule::DamageInt && *base != 1) return {};
    if (!value_meets(row.rule, id, entry.value, components)) return {};
    if (row.rule == Rule::MaxStackSize) max = *max_stack_size_reading(entry.value);
  }
  if (component_and_marker(seen, kEquipmentPairs)) return {};
  // As in the prototype check, a base of 1 cannot be raised; here it is the equippable's maximum
  // when there is one.
  if (*base == 1 && max != 1) return {};
  // An item counts as equipment by its own defaults, or because the patch sets or removes the
  // equippable component. Lore alone on an item with neither special equippable nor default damage
  // is thus refused, but lore together with a valid equippable entry can pass.
  const bool equipment = equippable || item_defaults::default_max_damage(id, default_max) ||
                         seen.test(kEquippableRow) || seen.test(kEquippableMarkerRow);
  if (!equipment) {
    const bool lone_enchantments =
        compound->entries.size() == 1 &&
        (tarn::eq_str(compound->entries[0].name, kEnchantmentsKey) ||
         (id == kEnchantedBook && tarn::eq_str(compound->entries[0].name, kStoredEnchantmentsKey)));
    if (!lone_enchantments) return {};
  }
  return {true, max};
}

}  // namespace loam
