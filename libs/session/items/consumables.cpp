/*
 * Turns the food, consumable, potion and use-remainder data of a stack into plain structs, and
 * answers nothing when a value fails its checks. Constant tables hold the built-in effects, foods
 * and potions, and the small readers look names up in them. Control runs from a stack or component
 * map down through nested readers, and a bad inner value, such as one broken custom effect, fails
 * the outer value too. The potion checks, the tint and the effect list share read_contents_value,
 * so they agree on what is valid. No mutable state is shared, but row order matters: foods and
 * potions are sorted for binary search, and effects follow EffectId.
 */
#include "session/items/consumables.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "core/saturating.h"
#include "session/items/component_patch.h"
#include "session/items/custom_tool.h"

namespace loam::items {

namespace {

constexpr std::string_view kEffectNamespace = "voxelmoor:";
constexpr std::int32_t kDefaultConsumeTicks = 32;
constexpr float kTicksPerSecond = 20.0f;
// The lowest duration read_effect_instance accepts. potion_effects_of_stack leaves it unscaled,
// since multiplying it would turn an endless effect into a finite one.
constexpr std::int32_t kInfiniteDuration = -1;
constexpr std::int32_t kMinRemainderCount = 1;
constexpr std::int32_t kMaxRemainderCount = 99;
// Keeps the low 24 bits of a signed custom color, so -1 becomes 0xFFFFFF.
constexpr std::uint32_t kRgbMask = 0xFFFFFF;

// The position of a row is the effect's id: read_effect_id casts the index to EffectId and
// potion_tint_color indexes with the enum. A row inserted or moved without the same change to
// EffectId would silently rename effects.
struct EffectRow {
  std::string_view name;  // without the namespace
  std::uint32_t color;
};
// Indexed by EffectId.
constexpr std::array<EffectRow, 15> kEffects = {{
    {"hunger", 0x587653},
    {"poison", 0x87A363},
    {"night_vision", 0xC2FF66},
    {"fire_resistance", 0xFF9900},
    {"water_breathing", 0x98DAC0},
    {"regeneration", 0xCD5CAB},
    {"jump_boost", 0xFDFF84},
    {"slow_falling", 0xF3CFB9},
    {"speed", 0x33EBFF},
    {"slowness", 0x8BAFE0},
    {"resistance", 0x9146F0},
    {"levitation", 0xCEFFFF},
    {"dolphins_grace", 0x88A3BE},
    {"conduit_power", 0x1DC2D1},
    {"breath_of_the_nautilus", 0x00FFEE},
}};

// The fields after modifier have defaults, so a row spells them out only where it differs, up to
// the last one that does.
struct FoodRow {
  std::string_view id;
  std::int32_t nutrition;
  // Not the saturation itself: food_defaults multiplies it by nutrition and doubles the product.
  float modifier;
  std::int32_t consume_ticks = kDefaultConsumeTicks;
  ConsumableSound sound_kind = ConsumableSound::Eat;
  std::uint8_t can_always_eat = 0;
  std::uint8_t has_consume_particles = 1;
};
constexpr auto kFoods = std::to_array<FoodRow>({
    {"voxelmoor:apple", 4, 0.3f},
    {"voxelmoor:baked_potato", 5, 0.6f},
    {"voxelmoor:beef", 3, 0.3f},
    {"voxelmoor:beetroot", 1, 0.6f},
    {"voxelmoor:beetroot_soup", 6, 0.6f},
    {"voxelmoor:bread", 5, 0.6f},
    {"voxelmoor:carrot", 3, 0.6f},
    {"voxelmoor:chicken", 2, 0.3f},
    {"voxelmoor:cod", 2, 0.1f},
    {"voxelmoor:cooked_beef", 8, 0.8f},
    {"voxelmoor:cooked_chicken", 6, 0.6f},
    {"voxelmoor:cooked_cod", 5, 0.6f},
    {"voxelmoor:cooked_mutton", 6, 0.8f},
    {"voxelmoor:cooked_porkchop", 8, 0.8f},
    {"voxelmoor:cooked_rabbit", 5, 0.6f},
    {"voxelmoor:cooked_salmon", 6, 0.8f},
    {"voxelmoor:cookie", 2, 0.1f},
    {"voxelmoor:dried_kelp", 1, 0.3f, 16},
    {"voxelmoor:glow_berries", 2, 0.1f},
    {"voxelmoor:golden_carrot", 6, 1.2f},
    {"voxelmoor:honey_bottle", 6, 0.1f, 40, ConsumableSound::HoneyDrink, 1, 0},
    {"voxelmoor:melon_slice", 2, 0.3f},
    {"voxelmoor:mushroom_stew", 6, 0.6f},
    {"voxelmoor:mutton", 2, 0.3f},
    {"voxelmoor:poisonous_potato", 2, 0.3f},
    {"voxelmoor:porkchop", 3, 0.3f},
    {"voxelmoor:potato", 1, 0.3f},
    {"voxelmoor:pumpkin_pie", 8, 0.3f},
    {"voxelmoor:rabbit", 3, 0.3f},
    {"voxelmoor:rabbit_stew", 10, 0.6f},
    {"voxelmoor:rotten_flesh", 4, 0.1f},
    {"voxelmoor:salmon", 2, 0.1f},
    {"voxelmoor:spider_eye", 2, 0.8f},
    {"voxelmoor:sweet_berries", 2, 0.1f},
    {"voxelmoor:tropical_fish", 1, 0.1f},
});
// A row count that changes by accident, for example through a lost line, stops the build here.
static_assert(kFoods.size() == 35);
// food_defaults bisects this table, so an id out of order could be missed by the search although
// its row exists.
static_assert(std::ranges::is_sorted(kFoods, {}, &FoodRow::id));

// The part of an effect that differs between potions; potion_base_effects fills in the ambient,
// particle and icon flags.
struct BaseEffect {
  EffectId effect;
  std::int32_t duration;
  std::uint8_t amplifier;
};
struct PotionRow {
  std::string_view path;
  // Separates "has no effects" from "effects cannot be told". With count 0, awkward gives an empty
  // list, while strength makes potion_base_effects answer nothing.
  bool effects_known;  // strength is a known potion whose effects are not
  // How many entries of effects are real. The rest are value-initialized and would read as Hunger
  // with duration 0, so loops must stop at count.
  std::size_t count;
  std::array<BaseEffect, 2> effects;
};
constexpr auto kPotions = std::to_array<PotionRow>({
    {"awkward", true, 0, {{}}},
    {"fire_resistance", true, 1, {{{EffectId::FireResistance, 3600, 0}}}},
    {"leaping", true, 1, {{{EffectId::JumpBoost, 3600, 0}}}},
    {"long_fire_resistance", true, 1, {{{EffectId::FireResistance, 9600, 0}}}},
    {"long_leaping", true, 1, {{{EffectId::JumpBoost, 9600, 0}}}},
    {"long_night_vision", true, 1, {{{EffectId::NightVision, 9600, 0}}}},
    {"long_poison", true, 1, {{{EffectId::Poison, 1800, 0}}}},
    {"long_regeneration", true, 1, {{{EffectId::Regeneration, 1800, 0}}}},
    {"long_slow_falling", true, 1, {{{EffectId::SlowFalling, 4800, 0}}}},
    {"long_slowness", true, 1, {{{EffectId::Slowness, 4800, 0}}}},
    {"long_swiftness", true, 1, {{{EffectId::Speed, 9600, 0}}}},
    {"long_turtle_master", true, 2, {{{EffectId::Slowness, 800, 3}, {EffectId::Resistance, 800, 2}}}},
    {"long_water_breathing", true, 1, {{{EffectId::WaterBreathing, 9600, 0}}}},
    {"mundane", true, 0, {{}}},
    {"night_vision", true, 1, {{{EffectId::NightVision, 3600, 0}}}},
    {"poison", true, 1, {{{EffectId::Poison, 900, 0}}}},
    {"regeneration", true, 1, {{{EffectId::Regeneration, 900, 0}}}},
    {"slow_falling", true, 1, {{{EffectId::SlowFalling, 1800, 0}}}},
    {"slowness", true, 1, {{{EffectId::Slowness, 1800, 0}}}},
    {"strength", false, 0, {}},
    {"strong_leaping", true, 1, {{{EffectId::JumpBoost, 1800, 1}}}},
    {"strong_poison", true, 1, {{{EffectId::Poison, 432, 1}}}},
    {"strong_regeneration", true, 1, {{{EffectId::Regeneration, 450, 1}}}},
    {"strong_slowness", true, 1, {{{EffectId::Slowness, 400, 3}}}},
    {"strong_swiftness", true, 1, {{{EffectId::Speed, 1800, 1}}}},
    {"strong_turtle_master", true, 2, {{{EffectId::Slowness, 400, 5}, {EffectId::Resistance, 400, 3}}}},
    {"swiftness", true, 1, {{{EffectId::Speed, 3600, 0}}}},
    {"thick", true, 0, {{}}},
    {"turtle_master", true, 2, {{{EffectId::Slowness, 400, 3}, {EffectId::Resistance, 400, 2}}}},
    {"water", true, 0, {{}}},
    {"water_breathing", true, 1, {{{EffectId::WaterBreathing, 3600, 0}}}},
});
static_assert(kPotions.size() == 31);
// potion_row bisects by path, so the long_ and strong_ variants sort under their prefix and not
// beside their base potion.
static_assert(std::ranges::is_sorted(kPotions, {}, &PotionRow::path));

// Strength has no effects here but still tints.
constexpr std::array<std::uint32_t, 3> kStrengthTint = {255, 199, 0};

// These lists go to check_known_keys before the reader accepts a value. A reader that learns a new
// field needs the name added here as well, or values carrying it are still turned away.
constexpr std::array<std::string_view, 3> kFoodKeys = {"nutrition", "saturation", "can_always_eat"};
constexpr std::array<std::string_view, 4> kConsumableKeys = {"consume_seconds", "animation", "has_consume_particles",
                                                             "on_consume_effects"};
constexpr std::array<std::string_view, 3> kApplyEffectsKeys = {"type", "effects", "probability"};
constexpr std::array<std::string_view, 6> kEffectInstanceKeys = {"id",      "duration",       "amplifier",
                                                                 "ambient", "show_particles", "show_icon"};
constexpr std::array<std::string_view, 4> kPotionContentsKeys = {"potion", "custom_name", "custom_color",
                                                                 "custom_effects"};
constexpr std::array<std::string_view, 3> kUseRemainderKeys = {"id", "count", "components"};

// Effect and consume-effect names may carry the namespace or none.
std::u16string_view without_namespace(std::u16string_view text) {
  // The strict comparison leaves a bare "voxelmoor:" whole instead of turning it into an empty
  // name. "voxelmoor:speed" becomes "speed", "speed" stays as it is, and a name with another
  // namespace keeps it and so matches no table row.
  if (text.size() > kEffectNamespace.size() &&
      tarn::eq_str(text.substr(0, kEffectNamespace.size()), kEffectNamespace)) {
    text.remove_prefix(kEffectNamespace.size());
  }
  return text;
}

// Accepts a Byte of 0 or 1. A Byte of 2 or an Int of 1 gives nothing, which callers treat as an
// invalid value and not as false.
std::optional<bool> flag_byte(const NbtTag& value) {
  const auto* b = value.get_if<std::int8_t>();
  if (!b || (*b != 0 && *b != 1)) return std::nullopt;
  return *b == 1;
}

// Tests presence only, whatever the value. Callers also pass names starting with "!", the entries
// that mark a component as removed.
bool has(const NbtTag& components, std::string_view name) { return components.compound_get(name) != nullptr; }

// A List of Compounds, or an empty List of any element type.
const NbtList* compound_list(const NbtTag& value) {
  const auto* list = value.list();
  // The element type is ignored for an empty list, because there is no element it could describe
  // wrongly.
  if (!list || (!list->elements.empty() && list->element_type != TagId::Compound)) return nullptr;
  return list;
}

// All or nothing: one unreadable element discards the effects already gathered. An empty list is a
// valid result and differs from nothing.
std::optional<std::vector<EffectInstance>> read_effect_list(const NbtTag& value) {
  const NbtList* list = compound_list(value);
  if (!list) return std::nullopt;
  std::vector<EffectInstance> out;
  out.reserve(list->elements.size());
  for (const NbtTag& element : list->elements) {
    const auto effect = read_effect_instance(element);
    if (!effect) return std::nullopt;
    out.push_back(*effect);
  }
  return out;
}

// Reads the type first, since it decides which other entries are allowed and which variant is
// built. A missing type, one that is not a String, or an unlisted kind gives nothing.
std::optional<ConsumeEffect> read_consume_effect(const NbtTag& value) {
  const auto* compound = value.compound();
  if (!compound) return std::nullopt;
  const NbtTag* type = nullptr;
  for (const NbtEntry& e : compound->entries) {
    if (tarn::eq_str(e.name, "type")) {
      type = &e.value;
      break;
    }
  }
  const auto* text = type ? type->string() : nullptr;
  if (!text) return std::nullopt;
  const std::u16string_view kind = without_namespace(*text);
  const auto is = [&](std::string_view name) { return tarn::eq_str(kind, name); };
  if (is("clear_all_effects")) {
    // The single permitted entry is the type itself, so a further key makes the value invalid.
    if (compound->entries.size() != 1) return std::nullopt;
    return ClearAllEffects{};
  }
  if (is("apply_effects")) {
    if (!custom_tool::check_known_keys(value, kApplyEffectsKeys)) return std::nullopt;
    const NbtTag* effects = value.compound_get("effects");
    if (!effects) return std::nullopt;
    auto list = read_effect_list(*effects);
    if (!list) return std::nullopt;
    // Probability stays at 1 when the key is absent; when present it must lie in 0 to 1, both ends
    // included.
    ApplyEffects out{std::move(*list), 1.0f};
    if (const NbtTag* probability = value.compound_get("probability")) {
      const auto p = custom_tool::component_f32(*probability);
      if (!p || *p < 0.0f || *p > 1.0f) return std::nullopt;
      out.probability = *p;
    }
    return out;
  }
  if (is("remove_effects")) {
    const NbtTag* effects = nullptr;
    for (const NbtEntry& e : compound->entries) {
      if (tarn::eq_str(e.name, "effects")) {
        effects = &e.value;
        break;
      }
    }
    if (!effects) return std::nullopt;
    RemoveEffects out;
    // A single effect may be written as a plain String, which yields the same result as a List
    // holding that one name.
    if (effects->string()) {
      if (!push_effect_id(*effects, out.effects, true)) return std::nullopt;
      return out;
    }
    const auto* list = effects->list();
    if (!list) return std::nullopt;
    // The list's element type needs no check of its own, because push_effect_id refuses an element
    // that is not a String. An empty list passes and removes nothing.
    for (const NbtTag& element : list->elements) {
      if (!push_effect_id(element, out.effects, true)) return std::nullopt;
    }
    return out;
  }
  return std::nullopt;
}

// Declared ahead of its definition because the id checks below already need it.
const PotionRow* potion_row(std::string_view path);

// The gate that keeps PotionContents::potion to table rows. The namespace is compared too, so a
// "water" under another namespace is refused; later code can then look at the path alone.
std::optional<ResourceId> known_potion(std::optional<ResourceId> id) {
  if (!id || id->ns != kDefaultNamespace || !potion_row(id->path)) return std::nullopt;
  return id;
}

std::optional<ResourceId> potion_id_of_units(const TarnString& text) {
  return known_potion(custom_tool::parse_resource_id(text));
}

// `potion_id_of_units(text).has_value()` without building the id, which for the longer potion
// names would allocate on every stack check.
bool potion_id_units_valid(const TarnString& text) {
  // The buffer must outlive id, which may view the text held in it.
  custom_tool::ShortIdBuffer buffer;
  const auto ascii = custom_tool::short_ascii_text(text, buffer);
  // Text the short route cannot handle takes the full parse. Both routes must give the same
  // verdict, or potion_contents_valid would disagree with read_potion_contents.
  if (!ascii) return potion_id_of_units(text).has_value();
  const auto id = ResourceId::view(*ascii);
  return id && id->ns == kDefaultNamespace && potion_row(id->path);
}

// One reading of a potion contents value for both callers: with `out` it is filled, without it the
// value is only checked, which builds nothing for the common contents of a potion name alone.
bool read_contents_value(const NbtTag& value, PotionContents* out) {
  // Serves both spellings of the potion name, the bare String and the "potion" entry, and picks
  // the cheaper check when there is nothing to fill.
  const auto take_potion = [&](const TarnString& text) {
    if (!out) return potion_id_units_valid(text);
    out->potion = potion_id_of_units(text);
    return out->potion.has_value();
  };
  if (const auto* text = value.string()) return take_potion(*text);
  if (!custom_tool::check_known_keys(value, kPotionContentsKeys)) return false;
  if (const NbtTag* potion = custom_tool::find_component(value, "potion")) {
    const auto* text = potion->string();
    if (!text || !take_potion(*text)) return false;
  }
  if (const NbtTag* name = custom_tool::find_component(value, "custom_name")) {
    if (!name->string()) return false;
    if (out) out->custom_name = *name->string();
  }
  if (const NbtTag* color = custom_tool::find_component(value, "custom_color")) {
    // Stored signed and unmasked; potion_tint_color cuts it down to 24 bits when it is used.
    const auto reading = color->as_i32();
    if (!reading) return false;
    if (out) out->custom_color = reading;
  }
  if (const NbtTag* effects = custom_tool::find_component(value, "custom_effects")) {
    // The list is built even for a mere check, since reading the effects is how they are
    // validated.
    auto list = read_effect_list(*effects);
    if (!list) return false;
    if (out) out->custom_effects = std::move(*list);
  }
  return true;
}

// Discards a partly filled result on failure, so callers see complete contents or nothing.
std::optional<PotionContents> read_contents_value(const NbtTag& value) {
  PotionContents out;
  if (!read_contents_value(value, &out)) return std::nullopt;
  return out;
}

const PotionRow* potion_row(std::string_view path) {
  const auto it = std::ranges::lower_bound(kPotions, path, {}, &PotionRow::path);
  // lower_bound gives the first path not less than the wanted one, which may be a different potion
  // or the end. "swift", for instance, lands on "swiftness", so equality has to be tested.
  return it != kPotions.end() && it->path == path ? &*it : nullptr;
}

}  // namespace

std::optional<ConsumableSummary> food_defaults(std::string_view id) {
  const auto it = std::ranges::lower_bound(kFoods, id, {}, &FoodRow::id);
  if (it == kFoods.end() || it->id != id) return std::nullopt;
  // An apple has nutrition 4 and modifier 0.3, so points is 1.2 and its saturation 2.4.
  const float points = static_cast<float>(it->nutrition) * it->modifier;
  return ConsumableSummary{it->nutrition,  points + points,    it->consume_ticks,
                           it->sound_kind, it->can_always_eat, it->has_consume_particles};
}

// Drinks are settled first, because they have no row in kFoods. For other items the food half and
// the consumable half are resolved separately, each from the stack's component if present and else
// from the table. An item without a row therefore needs both components to be consumable.
std::optional<ConsumableSummary> consumable_of_stack(const ItemStack& stack) {
  const NbtTag& p = stack.components;
  if (stack.id == "voxelmoor:milk_bucket" || stack.id == "voxelmoor:potion") {
    // The drinks have one fixed summary, so a stack that overrides these components is refused and
    // not given numbers that ignore the override.
    if (has(p, "!voxelmoor:consumable") || has(p, "voxelmoor:consumable") || has(p, "voxelmoor:food")) {
      return std::nullopt;
    }
    // Tests whether the effects could be worked out, not whether there are some. A potion without
    // contents yields an empty list and stays drinkable, while strength yields nothing and does
    // not.
    if (stack.id == "voxelmoor:potion" && !potion_effects_of_stack(p)) return std::nullopt;
    return ConsumableSummary{0, 0.0f, kDefaultConsumeTicks, ConsumableSound::Drink, 1, 0};
  }
  // Removing either component ends it, even when the table has a row for the item.
  if (has(p, "!voxelmoor:food") || has(p, "!voxelmoor:consumable")) return std::nullopt;
  const auto defaults = food_defaults(stack.id);
  ConsumableSummary out;
  if (const NbtTag* food = p.compound_get("voxelmoor:food")) {
    const auto read = read_food(*food);
    if (!read) return std::nullopt;
    // Saturation from a component is used as written, without the modifier formula of
    // food_defaults.
    out.nutrition = read->nutrition;
    out.saturation = read->saturation;
    out.can_always_eat = read->can_always_eat ? 1 : 0;
  } else if (defaults) {
    out.nutrition = defaults->nutrition;
    out.saturation = defaults->saturation;
    out.can_always_eat = defaults->can_always_eat;
  } else {
    return std::nullopt;
  }
  if (const NbtTag* consumable = p.compound_get("voxelmoor:consumable")) {
    // The component replaces the table's values as a whole. Dried kelp takes 16 ticks by default,
    // but with a consumable component that leaves out consume_seconds it takes 32. The effects are
    // checked here but not kept.
    const auto read = read_consumable(*consumable, false);
    if (!read) return std::nullopt;
    out.consume_ticks = read->consume_ticks;
    out.has_consume_particles = read->has_consume_particles ? 1 : 0;
    // ConsumableProperties carries no sound, and read_consumable accepts no animation but "eat".
    out.sound_kind = ConsumableSound::Eat;
  } else if (defaults) {
    out.consume_ticks = defaults->consume_ticks;
    out.has_consume_particles = defaults->has_consume_particles;
    out.sound_kind = defaults->sound_kind;
  } else {
    return std::nullopt;
  }
  return out;
}

std::optional<FoodProperties> read_food(const NbtTag& value) {
  const auto* compound = value.compound();
  if (!compound || compound->entries.empty() || !custom_tool::check_known_keys(value, kFoodKeys)) {
    return std::nullopt;
  }
  const NbtTag* nutrition = value.compound_get("nutrition");
  const NbtTag* saturation = value.compound_get("saturation");
  // Both are required, while can_always_eat may be missing and is then false.
  if (!nutrition || !saturation) return std::nullopt;
  FoodProperties out;
  const auto n = nutrition->as_i32();
  const auto s = custom_tool::component_f32(*saturation);
  if (!n || *n < 0 || !s) return std::nullopt;
  out.nutrition = *n;
  out.saturation = *s;
  if (const NbtTag* always = value.compound_get("can_always_eat")) {
    const auto flag = flag_byte(*always);
    if (!flag) return std::nullopt;
    out.can_always_eat = *flag;
  }
  return out;
}

// With keep_effects false the effects are still read and can fail the value; they are just not
// stored. The verdict is thus the same for both settings.
std::optional<ConsumableProperties> read_consumable(const NbtTag& value, bool keep_effects) {
  if (!custom_tool::check_known_keys(value, kConsumableKeys)) return std::nullopt;
  ConsumableProperties out;
  if (const NbtTag* seconds = value.compound_get("consume_seconds")) {
    const auto s = custom_tool::component_f32(*seconds);
    if (!s || *s < 0.0f) return std::nullopt;
    // Seconds become ticks at 20 per second, so 1.6 gives 32. The saturating conversion matters
    // for huge inputs, because a plain cast of a float outside the int32 range is undefined.
    out.consume_ticks = saturating_cast<std::int32_t>(*s * kTicksPerSecond);
  }
  if (const NbtTag* animation = value.compound_get("animation")) {
    if (!animation->string() || !tarn::eq_str(*animation->string(), "eat")) return std::nullopt;
  }
  if (const NbtTag* particles = value.compound_get("has_consume_particles")) {
    const auto flag = flag_byte(*particles);
    if (!flag) return std::nullopt;
    out.has_consume_particles = *flag;
  }
  if (const NbtTag* effects = value.compound_get("on_consume_effects")) {
    const NbtList* list = compound_list(*effects);
    if (!list) return std::nullopt;
    for (const NbtTag& element : list->elements) {
      auto effect = read_consume_effect(element);
      if (!effect) return std::nullopt;
      if (keep_effects) out.effects.push_back(std::move(*effect));
    }
  }
  return out;
}

ConsumableCheck consumable_valid(const NbtTag& value) {
  const auto read = read_consumable(value, false);
  // The empty result means not valid with 0 ticks, so the tick count has meaning only beside
  // valid.
  if (!read) return {};
  return {true, read->consume_ticks};
}

std::optional<EffectId> read_effect_id(std::u16string_view text) {
  text = without_namespace(text);
  // A linear scan, because the rows stand in EffectId order and not by name.
  for (std::size_t i = 0; i < kEffects.size(); ++i) {
    if (tarn::eq_str(text, kEffects[i].name)) return static_cast<EffectId>(i);
  }
  return std::nullopt;
}

// With append false it is a pure check, and on failure the list is left untouched.
bool push_effect_id(const NbtTag& value, std::vector<EffectId>& list, bool append) {
  const auto* text = value.string();
  const auto id = text ? read_effect_id(*text) : std::nullopt;
  if (!id) return false;
  if (append) list.push_back(*id);
  return true;
}

std::optional<EffectInstance> read_effect_instance(const NbtTag& value) {
  const auto* compound = value.compound();
  if (!compound || compound->entries.empty() || !custom_tool::check_known_keys(value, kEffectInstanceKeys)) {
    return std::nullopt;
  }
  EffectInstance out;
  const NbtTag* id = value.compound_get("id");
  const auto* text = id ? id->string() : nullptr;
  const auto effect = text ? read_effect_id(*text) : std::nullopt;
  if (!effect) return std::nullopt;
  out.effect = *effect;
  if (const NbtTag* duration = value.compound_get("duration")) {
    const auto d = duration->as_i32();
    // Allows -1, 0 and up; -2 is refused.
    if (!d || *d < kInfiniteDuration) return std::nullopt;
    out.duration = *d;
  }
  if (const NbtTag* amplifier = value.compound_get("amplifier")) {
    const auto a = amplifier->as_i32();
    if (!a) return std::nullopt;
    // Keeps the low eight bits and does not refuse large values: 256 becomes 0 and -1 becomes 255.
    // The detour through uint32 makes the mask work on the two's complement bits.
    out.amplifier = static_cast<std::uint8_t>(static_cast<std::uint32_t>(*a) & 0xFF);
  }
  // An absent key counts as success and leaves the field alone, so the defaults must be set before
  // the call.
  const auto read_flag = [&](std::string_view key, std::uint8_t& field) {
    const NbtTag* entry = value.compound_get(key);
    if (!entry) return true;
    const auto flag = flag_byte(*entry);
    if (!flag) return false;
    field = *flag ? 1 : 0;
    return true;
  };
  out.ambient = 0;
  out.show_particles = 1;
  if (!read_flag("ambient", out.ambient) || !read_flag("show_particles", out.show_particles)) return std::nullopt;
  // The icon follows the particles unless it is given, so this must come after show_particles is
  // read and before show_icon is. With show_particles 0 and no show_icon, both end up 0.
  out.show_icon = out.show_particles;
  if (!read_flag("show_icon", out.show_icon)) return std::nullopt;
  return out;
}

std::optional<ResourceId> read_potion_id(std::string_view text) {
  auto id = ResourceId::parse(text);
  // Rewraps the parse result as an optional so that text and NBT names pass the same known_potion
  // gate.
  return known_potion(id ? std::optional(std::move(*id)) : std::nullopt);
}

std::optional<std::vector<EffectInstance>> potion_base_effects(const std::optional<ResourceId>& potion) {
  std::vector<EffectInstance> out;
  // No potion means no base effects, which is a valid empty list and not a failure.
  if (!potion) return out;
  // Looks at the path alone, relying on the caller to pass an id whose namespace was already
  // checked.
  const PotionRow* row = potion_row(potion->path);
  if (!row || !row->effects_known) return std::nullopt;
  for (std::size_t i = 0; i < row->count; ++i) {
    const BaseEffect& base = row->effects[i];
    out.push_back(EffectInstance{base.duration, base.amplifier, base.effect, 0, 1, 1});
  }
  return out;
}

std::optional<PotionContents> read_potion_contents(const NbtTag& components) {
  const NbtTag* value = components.compound_get("voxelmoor:potion_contents");
  if (!value) return std::nullopt;
  return read_contents_value(*value);
}

// Looks the component up itself because read_potion_contents gives nothing both for absent and for
// invalid contents, and here the first must yield an empty list.
std::optional<std::vector<EffectInstance>> potion_effects_of_stack(const NbtTag& components) {
  const NbtTag* value = components.compound_get("voxelmoor:potion_contents");
  if (!value) return std::vector<EffectInstance>{};
  auto contents = read_contents_value(*value);
  if (!contents) return std::nullopt;
  auto effects = potion_base_effects(contents->potion);
  if (!effects) return std::nullopt;
  // Custom effects follow the base ones and are not merged, so the same effect can occur twice.
  effects->insert(effects->end(), contents->custom_effects.begin(), contents->custom_effects.end());
  float scale = 1.0f;
  if (const NbtTag* entry = components.compound_get("voxelmoor:potion_duration_scale")) {
    const auto s = custom_tool::component_f32(*entry);
    if (!s || *s < 0.0f) return std::nullopt;
    scale = *s;
  }
  for (EffectInstance& effect : *effects) {
    // Zero is skipped as well, since the minimum of 1 below would otherwise give it a tick.
    if (effect.duration == 0 || effect.duration == kInfiniteDuration) continue;
    // A scale of 0.25 turns 3600 ticks into 900. The minimum keeps a short effect alive: 1 tick at
    // 0.25 floors to 0 and is raised to 1, and a scale of 0 also leaves 1.
    effect.duration = std::max(1, saturating_floor<std::int32_t>(static_cast<float>(effect.duration) * scale));
  }
  return effects;
}

std::optional<std::uint32_t> potion_tint_color(const NbtTag& components) {
  const auto contents = read_potion_contents(components);
  if (!contents) return std::nullopt;
  // A custom color wins outright, before the effects are looked at.
  if (contents->custom_color) return static_cast<std::uint32_t>(*contents->custom_color) & kRgbMask;
  std::array<std::uint64_t, 3> sums{};
  std::uint64_t weight = 0;
  const auto add = [&](const EffectInstance& effect) {
    if (!effect.show_particles) return;
    // An effect weighs its amplifier plus one, so amplifier 0 still counts. For turtle_master,
    // slowness weighs 4 and resistance 3: red is (4*139 + 3*145) / 7 = 141, and the three channels
    // give 0x8D82E6.
    const std::uint64_t w = std::uint64_t{effect.amplifier} + 1;
    const std::uint32_t color = kEffects[static_cast<std::size_t>(effect.effect)].color;
    sums[0] += w * ((color >> 16) & 0xFF);
    sums[1] += w * ((color >> 8) & 0xFF);
    sums[2] += w * (color & 0xFF);
    weight += w;
  };
  // Has to come before potion_base_effects, which gives nothing for strength and would end the
  // function. The fixed tint enters with weight 1, so custom effects still blend with it.
  if (contents->potion && contents->potion->path == "strength") {
    for (std::size_t i = 0; i < sums.size(); ++i) sums[i] = kStrengthTint[i];
    weight = 1;
  } else {
    const auto base = potion_base_effects(contents->potion);
    if (!base) return std::nullopt;
    std::ranges::for_each(*base, add);
  }
  std::ranges::for_each(contents->custom_effects, add);
  // Reached by water without custom effects, or when all effects hide their particles. It also
  // guards the divisions below.
  if (weight == 0) return std::nullopt;
  return static_cast<std::uint32_t>((sums[0] / weight) << 16 | (sums[1] / weight) << 8 | (sums[2] / weight));
}

// Takes the contents value itself, not the component map, and returns the name as written without
// checking that the potion is known.
std::optional<TarnString> potion_name(const NbtTag& potion_contents) {
  if (const auto* text = potion_contents.string()) return *text;
  const NbtTag* potion = potion_contents.compound_get("potion");
  if (potion && potion->string()) return *potion->string();
  return std::nullopt;
}

bool is_plain_water_potion(const NbtTag& components) {
  const auto contents = read_potion_contents(components);
  // Contents without a potion are not water. A custom color or name does not stand in the way, but
  // a custom effect does.
  return contents && contents->potion && contents->potion->path == "water" && contents->custom_effects.empty();
}

bool potion_contents_valid(const NbtTag& components) {
  const NbtTag* value = custom_tool::find_component(components, "voxelmoor:potion_contents");
  return value && read_contents_value(*value, nullptr);
}

bool potion_contents_eq(const NbtTag& a, const NbtTag& b) {
  const auto x = read_potion_contents(a);
  const auto y = read_potion_contents(b);
  // Compares what was read and not the raw tags, so a bare name equals a compound holding just
  // that potion. Two maps without valid contents are not equal.
  return x && y && *x == *y;
}

// Accepts a bare item id, meaning one item without components, or a compound with id, count and
// components. id_units points into value, so nothing is copied until the text is converted.
std::optional<ItemStack> read_use_remainder(const NbtTag& value) {
  const TarnString* id_units = value.string();
  std::int32_t count = kMinRemainderCount;
  NbtTag components = NbtCompound{};
  if (!id_units) {
    if (!custom_tool::check_known_keys(value, kUseRemainderKeys)) return std::nullopt;
    const NbtTag* id = value.compound_get("id");
    id_units = id ? id->string() : nullptr;
    if (!id_units) return std::nullopt;
    if (const NbtTag* c = value.compound_get("count")) {
      const auto n = c->as_i32();
      if (!n || *n < kMinRemainderCount || *n > kMaxRemainderCount) return std::nullopt;
      count = *n;
    }
    if (const NbtTag* patch = value.compound_get("components")) {
      // A remainder may not set or remove a remainder of its own, which keeps the data from
      // nesting.
      if (!patch->compound() || has(*patch, "voxelmoor:use_remainder") || has(*patch, "!voxelmoor:use_remainder")) {
        return std::nullopt;
      }
      components = *patch;
    }
  }
  const auto text = tarn::to_utf8(*id_units);
  if (!text) return std::nullopt;
  const auto parsed = ResourceId::parse(*text);
  if (!parsed) return std::nullopt;
  std::string full = parsed->to_string();
  const PatchCheck check = item_prototype(full, components);
  // The count must also fit the item: a count of 17 passes the range above but fails here if the
  // item stacks to 16.
  if (!check.accepted || check.max_stack_size < static_cast<std::uint32_t>(count)) return std::nullopt;
  // Both moves must come after item_prototype, which still reads the id and the components.
  return ItemStack::make(std::move(full), count, check.max_stack_size, std::move(components));
}

}  // namespace loam::items
