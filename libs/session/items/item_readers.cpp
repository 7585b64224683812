/*
 * Answers questions about an item stack by reading its component patch, and decodes single
 * component values into typed results. The stack methods look in the patch first and turn to the
 * item defaults or the id when the patch is silent; an entry whose name starts with "!" acts as a
 * removal and blocks that fallback. The value readers report a malformed value as none, false or
 * an error and do not throw on purpose. The agreement checks go through one helper that validates
 * the patch afresh and compares the result with the stored maximum. Nothing here changes the stack
 * it reads, and the only lasting state is a few constants built on first use.
 */
#include "session/items/item_readers.h"

#include <algorithm>
#include <cmath>

#include "session/items/component_patch.h"
#include "session/items/item_ids.h"

namespace loam {

namespace {

constexpr std::int32_t kMinEnchantmentLevel = 1;
constexpr std::int32_t kMaxEnchantmentLevel = 255;
constexpr float kBarPixels = 13.0f;
constexpr std::uint8_t kArmourSlots = 4;
constexpr std::string_view kUnpairedSurrogate = "string holds an unpaired UTF-16 surrogate";

// The position of a name is cast straight to `EquipmentSlot`, so this order must match the
// numbering of that enum. The armour slots are codes 2 (feet) to 5 (head), which the armour index
// arithmetic also relies on.
constexpr std::array<std::string_view, 6> kSlotNames = {"mainhand", "offhand", "feet", "legs", "chest", "head"};

// Ids that glint with no enchantment at all, unless the patch overrides or removes the glint
// component.
constexpr std::array<std::string_view, 7> kGlintingItems = {
    "voxelmoor:nether_star",
    "voxelmoor:end_crystal",
    "voxelmoor:debug_stick",
    "voxelmoor:written_book",
    "voxelmoor:enchanted_book",
    "voxelmoor:experience_bottle",
    "voxelmoor:enchanted_golden_apple",
};

// Ties a key of the component to the member it fills and its largest accepted value; the lower
// bound is 0 for all of them.
struct RangeKey {
  std::string_view name;
  float AttackRange::*field;
  float maximum;
};
constexpr std::array<RangeKey, 6> kRangeKeys = {{
    {"min_reach", &AttackRange::min_reach, 64.0f},
    {"max_reach", &AttackRange::max_reach, 64.0f},
    {"min_creative_reach", &AttackRange::min_creative_reach, 64.0f},
    {"max_creative_reach", &AttackRange::max_creative_reach, 64.0f},
    {"hitbox_margin", &AttackRange::hitbox_margin, 1.0f},
    {"mob_factor", &AttackRange::mob_factor, 2.0f},
}};

// Tests presence only: an entry of the wrong type still counts as held.
bool holds(const NbtTag& components, std::string_view name) { return components.compound_get(name) != nullptr; }

using custom_tool::parse_resource_id;

// Clamping comes before the cast because converting an out-of-range float to an integer is
// undefined. The fraction is dropped, so 127.5 gives 127.
std::uint8_t channel(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

// The resolved test must come first, since the maximum is dereferenced below. Three things have to
// agree: the check accepts the patch, it computes the stored maximum, and an explicit size entry
// in the patch, if present, reads as that same number. A stack stored with 16 whose patch says 64
// is therefore not confirmed.
bool confirmed(const ItemStack& stack, PatchCheck (*check)(std::string_view, const NbtTag&)) {
  if (!stack.resolved()) return false;
  const PatchCheck fresh = check(stack.id, stack.components);
  return fresh.accepted && fresh.max_stack_size == *stack.max_stack_size &&
         items::max_entry_equals(stack.components, *stack.max_stack_size);
}

}  // namespace

std::optional<DurabilityBar> ItemStack::durability_info() const {
  // Any of these markers means the stack has no bar, even if a damage value is also present.
  if (holds(components, "voxelmoor:unbreakable") || holds(components, "!voxelmoor:max_damage") ||
      holds(components, "!voxelmoor:damage")) {
    return std::nullopt;
  }
  std::int64_t maximum = 0;
  if (const NbtTag* entry = components.compound_get("voxelmoor:max_damage")) {
    // Only an Int entry is taken here. A wrong type or a value below 1 ends the lookup with no bar
    // instead of falling back to the item defaults.
    const auto* value = entry->get_if<std::int32_t>();
    if (!value || *value < 1) return std::nullopt;
    maximum = *value;
  } else if (const auto durability = item_defaults::default_max_damage(id)) {
    maximum = *durability;
  } else if (const auto equippable = item_defaults::special_equippable(id); equippable && equippable->max_damage) {
    maximum = *equippable->max_damage;
  } else {
    return std::nullopt;
  }
  const NbtTag* damage_entry = components.compound_get("voxelmoor:damage");
  const auto damage = damage_entry ? damage_entry->as_i32() : std::nullopt;
  if (!damage) return std::nullopt;
  // Damage outside the range is pulled into it: a negative value becomes 0 and shows no bar, while
  // a value above the maximum is drawn as fully worn. This also keeps the divisions below within 0
  // to 1.
  const std::int64_t d = std::clamp<std::int64_t>(*damage, 0, maximum);
  if (d == 0) return std::nullopt;
  const auto df = static_cast<float>(d);
  const auto mf = static_cast<float>(maximum);
  // The bar shows what is left, rounded to whole pixels. With 75 damage of 100 it is 13 - 9.75 =
  // 3.25, so 3 pixels; with 25 damage it is 9.75, so 10.
  const float width = std::clamp(std::round(kBarPixels - df * kBarPixels / mf), 0.0f, kBarPixels);
  const float f = std::max(0.0f, (mf - df) / mf);
  // The remaining share runs over the first third of the colour wheel, from red through yellow to
  // green, so `h` lies between 0 and 2. With 75 of 100 damage `f` is 0.25 and `h` is 0.5: sector
  // 0, red 255, green 127. With 25 damage `h` is 1.5: sector 1, red 127, green 255.
  const float h = f / 3.0f * 6.0f;
  const auto sector = static_cast<std::int32_t>(h);
  const float r = h - static_cast<float>(sector);
  DurabilityBar bar{static_cast<std::uint32_t>(width), 0, 255, 0};
  if (sector == 0) {
    bar.red = 255;
    bar.green = channel(r * 255.0f);
  } else if (sector == 1) {
    bar.red = channel((1.0f - r) * 255.0f);
  } else {
    // Reached when `h` comes out as 2, which float rounding allows for a tiny damage on a huge
    // maximum; the bar is then pure green.
    bar.red = 0;
  }
  return bar;
}

bool ItemStack::shows_enchantment_glint() const {
  if (const NbtTag* glint = components.compound_get("voxelmoor:enchantment_glint_override")) {
    // A Byte override decides alone, in both directions: 0 hides the glint even on an enchanted
    // stack. An override of another type is ignored and the rules below apply.
    if (const auto* b = glint->get_if<std::int8_t>()) return *b != 0;
  }
  // The removal marker takes away the built-in glint of these ids, but the stack can still glint
  // through the enchantments tested at the end.
  if (!holds(components, "!voxelmoor:enchantment_glint_override") &&
      std::ranges::find(kGlintingItems, id) != kGlintingItems.end()) {
    return true;
  }
  if (id == "voxelmoor:compass" && holds(components, "voxelmoor:lodestone_tracker") &&
      !holds(components, "!voxelmoor:lodestone_tracker")) {
    return true;
  }
  const NbtTag* enchantments = components.compound_get("voxelmoor:enchantments");
  const auto* map = enchantments ? enchantments->compound() : nullptr;
  return map && !map->entries.empty();
}

// The component makes any item piercing. A spear is piercing by its id alone, unless the patch
// removes the component.
bool ItemStack::piercing_weapon(const ItemStack* stack) {
  if (!stack) return false;
  if (holds(stack->components, "voxelmoor:piercing_weapon")) return true;
  return item_ids::is_spear_id(stack->id) && !holds(stack->components, "!voxelmoor:piercing_weapon");
}

std::optional<EquipmentSlot> ItemStack::equippable_slot() const {
  if (holds(components, "!voxelmoor:equippable")) return std::nullopt;
  // A patch entry replaces the default completely: when its slot is missing or unreadable the
  // answer is none, and the item's default slot is not consulted.
  if (const NbtTag* equippable = components.compound_get("voxelmoor:equippable")) {
    const NbtTag* slot = equippable->compound_get("slot");
    return slot ? equipment_slot::parse(*slot) : std::nullopt;
  }
  const auto prototype = item_defaults::special_equippable(id);
  if (!prototype) return std::nullopt;
  return prototype->slot;
}

// Without a patch entry or without "allowed_entities" there is no entity limit. Otherwise the
// player must be named, either by a single String or by at least one element of a List; any other
// type refuses the slot.
bool ItemStack::fits_equipment_slot(EquipmentSlot wanted) const {
  if (equippable_slot() != wanted) return false;
  const NbtTag* equippable = components.compound_get("voxelmoor:equippable");
  if (!equippable) return true;
  const NbtTag* allowed = equippable->compound_get("allowed_entities");
  if (!allowed) return true;
  if (allowed->string()) return items::is_player_entity_id(*allowed);
  if (const auto* list = allowed->list()) return std::ranges::any_of(list->elements, items::is_player_entity_id);
  return false;
}

// The prototype's own enchantment row names only the four that the tool rules read; a tool that also
// carries mending or any other valid enchantment is still the same tool, so the enchantment-tolerant
// check confirms it (else a mending pickaxe would neither mine, wear nor move like a pickaxe).
bool ItemStack::max_confirmed_by_prototype() const { return confirmed(*this, item_prototype_with_enchantments); }

// The exact opposite of the check above, so an unresolved stack counts as disagreeing.
bool ItemStack::prototype_disagrees() const { return !confirmed(*this, item_prototype_with_enchantments); }

// Uses the validator of the component patch in place of the prototype check, so the two can answer
// differently for one stack.
bool ItemStack::patch_disagrees() const { return !confirmed(*this, ComponentPatch::validate); }

bool ItemStack::refused_by_armour_slot(std::uint8_t armour_index) const {
  if (armour_index >= kArmourSlots || patch_disagrees()) return true;
  // Armour indices run from the head down while slot codes run up: index 0 gives 5 (head) and
  // index 3 gives 2 (feet). The range test above keeps the subtraction within the armour codes.
  return !fits_equipment_slot(static_cast<EquipmentSlot>(5 - armour_index));
}

bool ItemStack::is_plain_undamaged() const {
  if (!max_confirmed_by_prototype()) return false;
  const NbtTag* damage = components.compound_get("voxelmoor:damage");
  if (!damage) return true;
  const auto reading = damage->as_i32();
  // A damage entry that cannot be read as a number counts as no damage, just like a missing entry
  // or 0.
  return !reading || *reading == 0;
}

std::optional<ItemStack> ItemStack::with_lodestone_tracker(const LodestoneTracker& tracker) const {
  if (id != "voxelmoor:compass" || holds(components, "!voxelmoor:lodestone_tracker")) return std::nullopt;
  const auto* patch = components.compound();
  if (!patch) return std::nullopt;
  std::size_t found = 0;
  std::size_t index = 0;
  // Counts the matching entries because names in a compound can repeat. With none there is nothing
  // to replace, and with two or more a replacement would leave a stale tracker behind, so both
  // cases give none.
  for (std::size_t i = 0; i < patch->entries.size(); ++i) {
    if (tarn::eq_str(patch->entries[i].name, "voxelmoor:lodestone_tracker")) ++found, index = i;
  }
  if (found != 1) return std::nullopt;
  ItemStack copy = clone();
  // The copy has the same entry order as the patch, so the index found there is valid here.
  // `std::get` cannot throw, as the components were seen to be a Compound above.
  std::get<NbtCompound>(copy.components.value).entries[index].value = custom_tool::write_lodestone_tracker(tracker);
  return copy;
}

namespace equipment_slot {

std::optional<EquipmentSlot> parse(const NbtTag& value) {
  const auto* units = value.string();
  if (!units) return std::nullopt;
  for (std::size_t code = 0; code < kSlotNames.size(); ++code) {
    if (tarn::eq_str(*units, kSlotNames[code])) return static_cast<EquipmentSlot>(code);
  }
  return std::nullopt;
}

}  // namespace equipment_slot

namespace enchantments {

// A missing component is a success with an empty list. A single bad entry discards those already
// read, so callers never receive a partial list.
Result<std::vector<ItemEnchantment>> read_item_enchantments(const ItemStack& stack) {
  std::vector<ItemEnchantment> out;
  const NbtTag* entry = stack.components.compound_get("voxelmoor:enchantments");
  if (!entry) return out;
  const auto* map = entry->compound();
  if (!map) return fail("item enchantments are not a compound");
  for (const NbtEntry& e : map->entries) {
    const auto text = tarn::to_utf8(e.name);
    if (!text) return std::unexpected(Error::msg(std::string(kUnpairedSurrogate)).context("invalid enchantment ID"));
    ResourceId id = LOAM_TRY(ResourceId::parse(*text));
    // Compares parsed ids, not raw names, so two spellings that parse to the same id are caught as
    // well.
    if (std::ranges::any_of(out, [&](const ItemEnchantment& seen) { return seen.id == id; })) {
      return fail("duplicate enchantment");
    }
    const auto level = e.value.as_i32();
    if (!level || *level < kMinEnchantmentLevel || *level > kMaxEnchantmentLevel) {
      return fail("invalid enchantment level");
    }
    out.push_back({std::move(id), static_cast<std::uint32_t>(*level)});
  }
  return out;
}

}  // namespace enchantments

namespace attack_range {

// Strict about keys: an unknown or repeated one refuses the whole component. A key that is absent
// keeps the default of `AttackRange`, so an empty compound yields the defaults.
std::optional<AttackRange> parse(const NbtTag& value) {
  const auto* compound = value.compound();
  if (!compound) return std::nullopt;
  AttackRange out;
  std::array<bool, kRangeKeys.size()> seen{};
  for (const NbtEntry& entry : compound->entries) {
    const auto key =
        std::ranges::find_if(kRangeKeys, [&](const RangeKey& k) { return tarn::eq_str(entry.name, k.name); });
    if (key == kRangeKeys.end()) return std::nullopt;
    // The place in the key table doubles as the index into `seen`, which is why both have the same
    // size.
    const auto index = static_cast<std::size_t>(key - kRangeKeys.begin());
    if (seen[index]) return std::nullopt;
    seen[index] = true;
    const auto v = custom_tool::component_f32(entry.value);
    if (!v || *v < 0.0f || *v > key->maximum) return std::nullopt;
    out.*(key->field) = *v;
  }
  return out;
}

}  // namespace attack_range

namespace items {

bool is_player_entity_id(const NbtTag& value) {
  const auto* units = value.string();
  if (!units) return false;
  const auto id = parse_resource_id(*units);
  return id && id->ns == kDefaultNamespace && id->path == "player";
}

bool has_numeric_dyed_color(const NbtCompound& patch) {
  return std::ranges::any_of(patch.entries, [](const NbtEntry& e) {
    return tarn::eq_str(e.name, "voxelmoor:dyed_color") && e.value.is_numeric();
  });
}

std::size_t count_dyed_color_entries(const NbtCompound& patch) {
  return static_cast<std::size_t>(std::ranges::count_if(
      patch.entries, [](const NbtEntry& e) { return tarn::eq_str(e.name, "voxelmoor:dyed_color"); }));
}

// Exactly one "types" entry is required, and other keys are ignored. Its value is either one id or
// a List of ids; an empty List passes.
bool damage_resistant_valid(const NbtTag& value) {
  const auto* compound = value.compound();
  if (!compound) return false;
  const NbtTag* types = nullptr;
  for (const NbtEntry& entry : compound->entries) {
    if (!tarn::eq_str(entry.name, "types")) continue;
    if (types) return false;
    types = &entry.value;
  }
  if (!types) return false;
  if (const auto* text = types->string()) {
    std::u16string_view units = *text;
    // The leading "#" of a tag is accepted for the single String form and removed before parsing;
    // list elements are parsed as they stand.
    if (units.starts_with(u'#')) units.remove_prefix(1);
    return parse_resource_id(units).has_value();
  }
  const auto* list = types->list();
  if (!list) return false;
  return std::ranges::all_of(list->elements,
                             [](const NbtTag& e) { return e.string() && parse_resource_id(*e.string()); });
}

// Unknown keys are skipped, unlike in the attack range reader, but a repeated "type" or "duration"
// refuses the value. Absent keys keep the defaults, a whack of 6 ticks.
std::optional<AttackAnimation> read_attack_animation(const NbtTag& value) {
  const auto* compound = value.compound();
  if (!compound) return std::nullopt;
  AttackAnimation out;
  bool seen_type = false;
  bool seen_duration = false;
  for (const NbtEntry& entry : compound->entries) {
    if (tarn::eq_str(entry.name, "type")) {
      if (seen_type) return std::nullopt;
      seen_type = true;
      const auto* text = entry.value.string();
      if (!text) return std::nullopt;
      if (tarn::eq_str(*text, "none")) {
        out.type = SwingAnimation::None;
      } else if (tarn::eq_str(*text, "whack")) {
        out.type = SwingAnimation::Whack;
      } else if (tarn::eq_str(*text, "stab")) {
        out.type = SwingAnimation::Stab;
      } else {
        return std::nullopt;
      }
    } else if (tarn::eq_str(entry.name, "duration")) {
      if (seen_duration) return std::nullopt;
      seen_duration = true;
      const auto duration = entry.value.as_i32();
      if (!duration || *duration < 0) return std::nullopt;
      out.duration = *duration;
    }
  }
  return out;
}

std::optional<std::string> item_break_sound(const NbtTag& value) {
  const TarnString* units = value.string();
  // The value may be the id itself or a compound carrying it under "sound_id". In the compound
  // form `units` starts null, so finding it set means that the key was already seen.
  if (!units && value.compound()) {
    for (const NbtEntry& entry : value.compound()->entries) {
      if (!tarn::eq_str(entry.name, "sound_id")) continue;
      if (units) return std::nullopt;  // a second "sound_id"
      units = entry.value.string();
      if (!units) return std::nullopt;
    }
  }
  if (!units) return std::nullopt;
  const auto id = parse_resource_id(*units);
  if (!id) return std::nullopt;
  return id->to_string();
}

bool breaking_target_unchanged(bool active, IVec3 recorded_position, IVec3 position,
                               const std::optional<ItemStack>& recorded, const ItemStack* held) {
  // The presence test must come before the comparison below, which dereferences `held` whenever
  // `recorded` has a value.
  if (!active || recorded_position != position || recorded.has_value() != (held != nullptr)) return false;
  return !recorded || recorded->can_stack_with(*held);
}

const std::array<double, kOrientationTableEntries>& asin_table() {
  static const auto table = [] {
    // The initialiser of a local static runs once, even with several threads calling. Entry 128 is
    // asin(0.5), about 0.5236, and entry 256 is asin(1), about 1.5708.
    std::array<double, kOrientationTableEntries> out{};
    for (std::size_t j = 0; j < out.size(); ++j) out[j] = std::asin(static_cast<double>(j) / 256.0);
    return out;
  }();
  return table;
}

const std::array<double, kOrientationTableEntries>& asin_cos_table() {
  static const auto table = [] {
    std::array<double, kOrientationTableEntries> out{};
    // Derived from the finished asin table, which this call builds if needed. The last entry is a
    // tiny non-zero number, because pi/2 has no exact double.
    for (std::size_t j = 0; j < out.size(); ++j) out[j] = std::cos(asin_table()[j]);
    return out;
  }();
  return table;
}

const ResourceId& prevents_nearby_leaf_decay_tag() {
  static const ResourceId tag = [] {
    auto parsed = ResourceId::parse("voxelmoor:prevents_nearby_leaf_decay");
    // The text is a constant, so a failed parse is a programming error and stops the program
    // instead of being reported.
    if (!parsed) fatal("static leaf tag");
    return std::move(*parsed);
  }();
  return tag;
}

}  // namespace items

}  // namespace loam
