// The potion section of item tooltips: the effects a stack would give, from the game's base potions
// (a built-in table; no potion or effect definitions are read) and its custom effects.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "render/items/attribute_tooltip.h"
#include "session/items/effects.h"

namespace loam::attribute_tooltip {
namespace {

// Gathers the effects of a stack's base potion and its custom effects into one list, then writes a
// line for each with its level and duration. Attribute changes that follow from those effects are
// looked up in a second table and set apart under their own heading. An empty list and none differ
// throughout: empty gives the "no effects" line, while none means that some part could not be read
// and the whole section is dropped. Durations stay unscaled in the list and are scaled when their
// text is made.
constexpr std::string_view kNamespacePrefix = "voxelmoor:";
constexpr std::int32_t kInfinite = -1;
// An effect must last longer than this for its duration to be shown, so instant ones with 1 tick
// have none.
constexpr std::int32_t kShortestTimedEffect = 20;
// 20 ticks a second for 3600 seconds.
constexpr std::int32_t kTicksPerHour = 72000;

// This decides the colour of the effect's own line; attribute lines are coloured by the sign of
// their amount.
constexpr std::array<std::string_view, 16> kHarmfulEffects = {
    "poison",   "oozing",   "nausea",   "hunger",    "wither",     "unluck",       "weaving",        "slowness",
    "weakness", "infested", "darkness", "blindness", "levitation", "wind_charged", "instant_damage", "mining_fatigue"};

struct EffectAttribute {
  std::string_view effect;
  std::string_view attribute;
  // Percentages are stored as whole numbers here, 20 and not 0.2, because they are printed without
  // further scaling.
  std::int32_t per_level;  // the amount is this times (amplifier + 1)
  std::uint8_t operation;
};

constexpr std::array<EffectAttribute, 12> kEffectAttributes = {{
    {"speed", "movement_speed", 20, 1},
    {"slowness", "movement_speed", -15, 1},
    {"haste", "attack_speed", 10, 1},
    {"mining_fatigue", "attack_speed", -10, 1},
    {"invisibility", "waypoint_transmit_range", -100, 1},
    {"strength", "attack_damage", 3, 0},
    {"weakness", "attack_damage", -4, 0},
    {"jump_boost", "safe_fall_distance", 1, 0},
    {"health_boost", "max_health", 4, 0},
    {"absorption", "max_absorption", 4, 0},
    {"luck", "luck", 1, 0},
    {"unluck", "luck", -1, 0},
}};

// The smallest integer stands for "no such variant", since 0 and 1 are real durations in the table
// and -1 means infinite.
constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::min();

struct PotionEffect {
  std::string_view effect;
  std::uint8_t amplifier;         // normal and long variants
  std::uint8_t strong_amplifier;  // strong variant
};

// Durations of the normal, long and strong variants; kNone where a variant does not exist.
struct BasePotion {
  std::string_view name;
  // Indexed by the variant that base_potion_effects works out: 0 normal, 1 long, 2 strong.
  std::array<std::int32_t, 3> durations;
  std::array<PotionEffect, 2> effects;
  // The array has room for two effects, and slots past this count are blank and must not be read.
  std::size_t effect_count;
};

constexpr std::array<BasePotion, 24> kBasePotions = {{
    {"water", {0, kNone, kNone}, {}, 0},
    {"mundane", {0, kNone, kNone}, {}, 0},
    {"thick", {0, kNone, kNone}, {}, 0},
    {"awkward", {0, kNone, kNone}, {}, 0},
    {"swiftness", {3600, 9600, 1800}, {{{"speed", 0, 1}}}, 1},
    {"slowness", {1800, 4800, 400}, {{{"slowness", 0, 3}}}, 1},
    {"leaping", {3600, 9600, 1800}, {{{"jump_boost", 0, 1}}}, 1},
    {"strength", {3600, 9600, 1800}, {{{"strength", 0, 1}}}, 1},
    {"healing", {1, kNone, 1}, {{{"instant_health", 0, 1}}}, 1},
    {"harming", {1, kNone, 1}, {{{"instant_damage", 0, 1}}}, 1},
    {"poison", {900, 1800, 432}, {{{"poison", 0, 1}}}, 1},
    {"regeneration", {900, 1800, 450}, {{{"regeneration", 0, 1}}}, 1},
    {"fire_resistance", {3600, 9600, kNone}, {{{"fire_resistance", 0, 0}}}, 1},
    {"water_breathing", {3600, 9600, kNone}, {{{"water_breathing", 0, 0}}}, 1},
    {"night_vision", {3600, 9600, kNone}, {{{"night_vision", 0, 0}}}, 1},
    {"invisibility", {3600, 9600, kNone}, {{{"invisibility", 0, 0}}}, 1},
    {"weakness", {1800, 4800, kNone}, {{{"weakness", 0, 0}}}, 1},
    {"slow_falling", {1800, 4800, kNone}, {{{"slow_falling", 0, 0}}}, 1},
    {"luck", {6000, kNone, kNone}, {{{"luck", 0, 0}}}, 1},
    {"turtle_master", {400, 800, 400}, {{{"slowness", 3, 5}, {"resistance", 2, 3}}}, 2},
    {"wind_charged", {3600, kNone, kNone}, {{{"wind_charged", 0, 0}}}, 1},
    {"weaving", {3600, kNone, kNone}, {{{"weaving", 0, 0}}}, 1},
    {"oozing", {3600, kNone, kNone}, {{{"oozing", 0, 0}}}, 1},
    {"infested", {3600, kNone, kNone}, {{{"infested", 0, 0}}}, 1},
}};

std::string_view strip_namespace(std::string_view text) {
  if (text.starts_with(kNamespacePrefix)) text.remove_prefix(kNamespacePrefix.size());
  return text;
}

// The returned view points into the list of known names, not at the argument. custom_effect relies
// on this: its text is a local string that is gone by the time the entry is used.
std::optional<std::string_view> known_effect(std::string_view name) {
  const auto found = std::ranges::find(kKnownEffectNames, name);
  if (found == kKnownEffectNames.end()) return std::nullopt;
  return *found;
}

bool harmful(std::string_view effect) { return std::ranges::find(kHarmfulEffects, effect) != kHarmfulEffects.end(); }

// A number tag as the 32-bit float the duration scale is kept in; none for any other tag.
std::optional<float> scale_value(const NbtTag& tag) {
  // Floating-point tags are taken first so that a scale such as 0.25 does not go through the
  // integer read below.
  if (const auto* f = tag.get_if<float>()) return *f;
  if (const auto* d = tag.get_if<double>()) return static_cast<float>(*d);
  if (tag.is_numeric()) return static_cast<float>(*tag.as_i32());
  return std::nullopt;
}

// Reads a custom effect; none drops the whole section.
std::optional<PotionEffectEntry> custom_effect(const NbtTag& entry) {
  const NbtTag* id = entry.compound_get("id");
  if (id == nullptr) return std::nullopt;
  const auto text = nbt_string_tag_to_string(*id);
  if (!text) return std::nullopt;
  const auto effect = known_effect(strip_namespace(*text));
  if (!effect) return std::nullopt;
  // A missing duration or amplifier stays 0, while one that is present but unreadable fails the
  // effect.
  PotionEffectEntry out{*effect, 0, 0};
  if (const NbtTag* duration = entry.compound_get("duration")) {
    const auto value = duration->as_i32();
    if (!value) return std::nullopt;
    out.duration = *value;
  }
  if (const NbtTag* amplifier = entry.compound_get("amplifier")) {
    const auto value = amplifier->as_i32();
    if (!value) return std::nullopt;
    // Only the low eight bits are kept, so 256 becomes 0 and -1 becomes 255.
    out.amplifier = static_cast<std::uint8_t>(static_cast<std::uint32_t>(*value) & 0xFFu);
  }
  return out;
}

// The contents may be a compound with a potion id and custom effects, either of which may be
// absent, or a bare string that is itself the potion id. Base effects come first and custom ones
// follow, without merging repeats.
std::optional<std::vector<PotionEffectEntry>> collect_effects(const NbtTag& contents) {
  std::vector<PotionEffectEntry> effects;
  const NbtTag* potion = nullptr;
  const NbtTag* custom = nullptr;
  if (contents.compound() != nullptr) {
    potion = contents.compound_get("potion");
    custom = contents.compound_get("custom_effects");
  } else if (contents.string() != nullptr) {
    potion = &contents;
  } else {
    return std::nullopt;
  }
  if (potion != nullptr) {
    const auto id = nbt_string_tag_to_string(*potion);
    if (!id) return std::nullopt;
    auto base = base_potion_effects(*id);
    if (!base) return std::nullopt;
    effects = std::move(*base);
  }
  if (custom != nullptr) {
    if (custom->list() == nullptr) return std::nullopt;
    for (const NbtTag& entry : custom->list()->elements) {
      const auto effect = custom_effect(entry);
      // One bad custom effect also discards the base effects already gathered.
      if (!effect) return std::nullopt;
      effects.push_back(*effect);
    }
  }
  return effects;
}

// The stack's own scale wins over the item's default, and a removed component means 1 even for a
// lingering potion. With the defaults, 3600 ticks become 900 ("00:45") on a lingering potion and
// 450 ("00:22") on a tipped arrow. None is returned when the component is there but is not a
// number.
std::optional<float> duration_scale(const ItemStack& stack) {
  float scale = 1.0f;
  if (stack.id == "voxelmoor:lingering_potion") scale = 0.25f;
  if (stack.id == "voxelmoor:tipped_arrow") scale = 0.125f;
  if (const NbtTag* value = stack.components.compound_get("voxelmoor:potion_duration_scale"))
    return scale_value(*value);
  if (stack.components.compound_get("!voxelmoor:potion_duration_scale") != nullptr) return 1.0f;
  return scale;
}

std::int32_t scaled_ticks(std::int32_t duration, float scale) {
  const float ticks = std::floor(static_cast<float>(duration) * scale);
  // The scale comes from stack data and may be negative or NaN; both end as 0 ticks.
  if (std::isnan(ticks) || ticks <= 0.0f) return 0;
  // This is 2^31, the first float past the 32-bit range. Casting it or anything larger, infinity
  // included, would be undefined, so the result is capped.
  if (ticks >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(ticks);
}

bool is_potion_item(std::string_view item) {
  return item == "voxelmoor:potion" || item == "voxelmoor:splash_potion" || item == "voxelmoor:lingering_potion" ||
         item == "voxelmoor:tipped_arrow";
}

std::string translated(const GuiAssets& assets, std::string_view key) {
  return text_component::translate_owned(&assets, key, key);
}

}  // namespace

std::optional<std::vector<PotionEffectEntry>> base_potion_effects(std::string_view potion) {
  std::string_view name = strip_namespace(potion);
  std::size_t variant = 0;
  // No name in the table begins with either prefix, so cutting them is unambiguous:
  // "voxelmoor:long_poison" becomes "poison" with variant 1 and lasts 1800 ticks.
  if (name.starts_with("long_")) {
    name.remove_prefix(5);
    variant = 1;
  } else if (name.starts_with("strong_")) {
    name.remove_prefix(7);
    variant = 2;
  }
  for (const BasePotion& base : kBasePotions) {
    if (base.name != name) continue;
    const std::int32_t duration = base.durations[variant];
    // A variant that does not exist, such as "strong_luck", is treated like an unknown potion.
    // "water" differs: it is found and returns an empty list.
    if (duration == kNone) return std::nullopt;
    std::vector<PotionEffectEntry> effects;
    for (std::size_t i = 0; i < base.effect_count; ++i) {
      const PotionEffect& effect = base.effects[i];
      // The strong variant has its own amplifiers: "strong_turtle_master" gives slowness 5 and
      // resistance 3, against 3 and 2 otherwise.
      effects.push_back({effect.effect, duration, variant == 2 ? effect.strong_amplifier : effect.amplifier});
    }
    return effects;
  }
  return std::nullopt;
}

std::string duration_text(std::int32_t ticks) {
  char text[32];
  // 71999 ticks give "59:59" and 72000 give "01:00:00". The short form needs no wrap on its
  // minutes because this test keeps them below 60. Partial seconds are dropped.
  if (ticks >= kTicksPerHour) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", ticks / kTicksPerHour, ticks / 1200 % 60, ticks / 20 % 60);
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", ticks / 1200, ticks / 20 % 60);
  }
  return text;
}

std::optional<std::vector<TooltipLine>> potion_lines(const ItemStack& stack, const GuiAssets& assets) {
  const NbtTag& patch = stack.components;
  const NbtTag* contents = patch.compound_get("voxelmoor:potion_contents");
  std::vector<PotionEffectEntry> effects;
  // Potion contents bring up the section on any item. Without them, just the potion items have
  // one, and not if the component was removed.
  if (contents != nullptr) {
    auto collected = collect_effects(*contents);
    if (!collected) return std::nullopt;
    effects = std::move(*collected);
  } else if (!is_potion_item(stack.id) || patch.compound_get("!voxelmoor:potion_contents") != nullptr) {
    return std::nullopt;
  }
  // The scale is read before the empty check, so an unreadable one drops the section even for a
  // potion without effects.
  const auto scale = duration_scale(stack);
  if (!scale) return std::nullopt;

  std::vector<TooltipLine> lines;
  if (effects.empty()) {
    lines.push_back({TextSpan{translated(assets, "effect.none"), coloured(tooltip_colours::kGrey)}});
    return lines;
  }
  // Kept apart so that these lines can follow those of all the effects.
  std::vector<TooltipLine> attribute_lines;
  for (const PotionEffectEntry& effect : effects) {
    const TextStyle style = coloured(harmful(effect.effect) ? tooltip_colours::kRed : tooltip_colours::kBlue);
    std::string text = translated(assets, "effect.voxelmoor." + std::string(effect.effect));
    if (effect.amplifier != 0) {
      const std::string potency = translated(assets, "potion.potency." + std::to_string(effect.amplifier));
      text = translate_with_args(assets, "potion.withAmplifier", text, potency);
    }
    // The test uses the unscaled duration: 100 ticks on a tipped arrow pass it, then scale to 12
    // and read "00:00". Infinite needs its own check, since -1 is below the limit, and it is not
    // scaled.
    if (effect.duration == kInfinite || effect.duration > kShortestTimedEffect) {
      const std::string duration = effect.duration == kInfinite ? translated(assets, "effect.duration.infinite")
                                                                : duration_text(scaled_ticks(effect.duration, *scale));
      text = translate_with_args(assets, "potion.withDuration", text, duration);
    }
    lines.push_back({TextSpan{std::move(text), style}});
    for (const EffectAttribute& row : kEffectAttributes) {
      if (row.effect != effect.effect) continue;
      // Slowness with amplifier 5 gives -15 * 6 = -90, worded as "take" with 90 and coloured red.
      // The minus goes into the key and not the number.
      const std::int32_t amount = row.per_level * (static_cast<std::int32_t>(effect.amplifier) + 1);
      const std::string key =
          std::string("attribute.modifier.") + (amount < 0 ? "take" : "plus") + "." + std::to_string(row.operation);
      const std::string name = translated(assets, "attribute.name." + std::string(row.attribute));
      attribute_lines.push_back(
          {TextSpan{translate_with_args(assets, key, std::to_string(amount < 0 ? -amount : amount), name),
                    coloured(amount < 0 ? tooltip_colours::kRed : tooltip_colours::kBlue)}});
    }
  }
  // Effects without an attribute row, such as night_vision, add neither the blank line nor the
  // heading.
  if (!attribute_lines.empty()) {
    lines.emplace_back();
    lines.push_back({TextSpan{translated(assets, "potion.whenDrank"), coloured(tooltip_colours::kDarkPurple)}});
    for (TooltipLine& line : attribute_lines) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace loam::attribute_tooltip
