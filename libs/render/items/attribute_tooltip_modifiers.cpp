// The attribute section of item tooltips: the stack's listed modifiers (or the built-in ones of the
// game's weapons and armour), then those its enchantments add, grouped by slot group.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/error.h"
#include "persistence/nbt_numbers.h"
#include "render/items/attribute_tooltip.h"
#include "resources/resource_id.h"
#include "session/items/equipment_attributes.h"

namespace loam {
namespace attribute_tooltip {
namespace {

// Turns an item stack into the attribute part of its tooltip. Modifiers come from the stack's own
// list or, when the stack neither lists nor removes that component, from built-in tables keyed by
// the item's id; those added by enchantments follow. All sources yield the same TooltipModifier,
// so one routine does the formatting and colouring. The lines are then laid out by slot group
// under a heading for each group shown. The ids "base_attack_damage" and "base_attack_speed" tie
// the weapon table to the formatter, which adds the player's base values to them. No state is kept
// between calls.
constexpr std::string_view kNamespacePrefix = "voxelmoor:";

// The order here is the order in which the groups appear. A modifier whose slot is not one of
// these names matches no group and gets no line.
constexpr std::array<std::string_view, 11> kSlotGroups = {"any",   "mainhand", "offhand", "hand", "feet",  "legs",
                                                          "chest", "head",     "armor",   "body", "saddle"};
// The position of a name is cast straight to AttributeOperation and later printed as the last part
// of the translation key, so the order must match the enum's values.
constexpr std::array<std::string_view, 3> kOperations = {"add_value", "add_multiplied_base", "add_multiplied_total"};

// The knockback resistance of netherite: the 32-bit 0.1 widened.
constexpr double kNetheriteKnockback = static_cast<double>(0.1f);

std::string_view strip_namespace(std::string_view text) {
  if (text.starts_with(kNamespacePrefix)) text.remove_prefix(kNamespacePrefix.size());
  return text;
}

// A missing key and a value that does not read as a string both come back as none, so callers
// cannot tell the two apart.
std::optional<std::string> string_entry(const NbtTag& compound, std::string_view key) {
  const NbtTag* value = compound.compound_get(key);
  return value == nullptr ? std::nullopt : nbt_string_tag_to_string(*value);
}

// The bonus is added to a figure that depends on the kind of weapon, while the axe column is
// already the whole amount.
struct WeaponMaterial {
  std::string_view name;
  double bonus;
  double axe;
};

constexpr std::array<WeaponMaterial, 7> kWeaponMaterials = {{{"wooden", 0, 6},
                                                             {"golden", 0, 6},
                                                             {"stone", 1, 8},
                                                             {"copper", 1, 8},
                                                             {"iron", 2, 8},
                                                             {"diamond", 3, 8},
                                                             {"netherite", 4, 9}}};

// None means "not a weapon" and lets the caller go on to armour. The trident and mace are matched
// by their full path first, as they have no material. An "iron_sword" gives 2 + 3 = 5, a
// "diamond_axe" takes 8 directly from its column, and a hoe gives 0 for each material.
std::optional<double> weapon_damage(std::string_view path, std::string_view material, std::string_view kind) {
  if (path == "trident") return 8.0;
  if (path == "mace") return 5.0;
  const auto found = std::ranges::find(kWeaponMaterials, material, &WeaponMaterial::name);
  if (found == kWeaponMaterials.end()) return std::nullopt;
  if (kind == "sword") return found->bonus + 3;
  if (kind == "spear") return found->bonus;
  if (kind == "shovel") return found->bonus + 1.5;
  if (kind == "pickaxe") return found->bonus + 1;
  if (kind == "hoe") return 0.0;
  if (kind == "axe") return found->axe;
  return std::nullopt;
}

// Marks a piece that a material does not come in. It is compared for exact equality, so it must
// stay a value that no real piece has.
constexpr double kNoPiece = -1;

struct ArmourMaterial {
  std::string_view name;
  std::array<double, 4> pieces;  // helmet, chestplate, leggings, boots
  double toughness;
};

constexpr std::array<ArmourMaterial, 8> kArmourMaterials = {{
    {"leather", {1, 3, 2, 1}, 0},
    {"copper", {2, 4, 3, 1}, 0},
    {"golden", {2, 5, 3, 1}, 0},
    {"chainmail", {2, 5, 4, 1}, 0},
    {"iron", {2, 6, 5, 2}, 0},
    {"diamond", {3, 8, 6, 3}, 2},
    {"netherite", {3, 8, 6, 3}, 3},
    {"turtle", {2, kNoPiece, kNoPiece, kNoPiece}, 0},
}};

struct ArmourPiece {
  std::string_view kind;
  std::string_view slot;
};

// The position of a kind here is the index into ArmourMaterial::pieces, so both orders must agree:
// "leggings" is index 2, which reads 5 for iron.
constexpr std::array<ArmourPiece, 4> kArmourPieces = {
    {{"helmet", "head"}, {"chestplate", "chest"}, {"leggings", "legs"}, {"boots", "feet"}}};

struct BodyArmour {
  std::string_view material;
  double armour;
  double toughness;
  bool nautilus;  // also made as nautilus armour
};

constexpr std::array<BodyArmour, 6> kBodyArmour = {{{"leather", 3, 0, false},
                                                    {"copper", 4, 0, true},
                                                    {"iron", 5, 0, true},
                                                    {"golden", 7, 0, true},
                                                    {"diamond", 11, 2, true},
                                                    {"netherite", 19, 3, true}}};

// Toughness is added even when it is 0; modifier_line leaves out zero amounts, so leather shows
// its armour value alone.
void push_armour(std::vector<TooltipModifier>& out, std::string_view id, std::string_view slot, double armour,
                 double toughness, bool netherite) {
  out.push_back(builtin_attribute_modifier("armor", id, slot, armour));
  out.push_back(builtin_attribute_modifier("armor_toughness", id, slot, toughness));
  if (netherite) out.push_back(builtin_attribute_modifier("knockback_resistance", id, slot, kNetheriteKnockback));
}

// Grey for the attributes where more is neither better nor worse; for the rest, the colour of a gain.
std::uint32_t modifier_colour(std::string_view attribute, double value) {
  using namespace tooltip_colours;
  if (attribute == "scale" || attribute == "gravity" || attribute == "waypoint_receive_range" ||
      attribute == "waypoint_transmit_range")
    return kGrey;
  const bool worse_when_larger = attribute == "burning_time" || attribute == "fall_damage_multiplier";
  // The comparison flips the sign test for attributes where a rise is bad. A burning_time of -0.5
  // gives false != true and so blue, while +0.5 gives true != true and so red. Zero does not get
  // this far, as the caller has returned or used its own colour by then.
  return (value > 0) != worse_when_larger ? kBlue : kRed;
}

std::optional<TooltipLine> modifier_line(const TooltipModifier& modifier, const GuiAssets& assets,
                                         const PlayerAttackBase& base) {
  // The override comes before the amount is looked at, so it is shown even for an amount of 0 and
  // without the player's base values.
  if (modifier.override_text) return text_component::to_spans(*modifier.override_text, TextStyle{}, assets);
  double value = modifier.amount;
  bool equals = false;
  // The match is on the id alone, and parsing strips the game's namespace from ids, so a listed
  // modifier with this id becomes a total just as a built-in one does. With a base of 1, an iron
  // sword's 5 becomes 6 and is worded as "equals".
  if (base.known && modifier.id == "base_attack_damage") {
    value += base.attack_damage;
    equals = true;
  } else if (base.known && modifier.id == "base_attack_speed") {
    value += base.attack_speed;
    equals = true;
  }
  // Multiplying operations are shown as percentages, so 0.2 becomes 20. Added knockback resistance
  // is shown tenfold, so netherite's 0.1 reads as 1; the small excess from widening the float
  // vanishes in the rounding to two decimals.
  const double shown = modifier.operation != AttributeOperation::AddValue ? value * 100
                       : modifier.attribute == "knockback_resistance"     ? value * 10
                                                                          : value;
  // A change of nothing has no line, but a total is still worth showing when it comes to 0.
  if (value == 0 && !equals) return std::nullopt;
  const std::string key = std::string("attribute.modifier.") +
                          (equals      ? "equals"
                           : value > 0 ? "plus"
                                       : "take") +
                          "." + std::to_string(static_cast<int>(modifier.operation));
  // The "take" wording already carries the minus, so the number is made positive: -0.15 with
  // operation 1 is shown as 15 under "attribute.modifier.take.1". A total has no such wording and
  // keeps its sign.
  const std::string number = modifier_number_text(value >= 0 || equals ? shown : -shown);
  const std::string name_key = "attribute.name." + modifier.attribute;
  const std::string text =
      translate_with_args(assets, key, number, text_component::translate(&assets, name_key, name_key));
  if (equals) return TooltipLine{TextSpan{" " + text, coloured(tooltip_colours::kDarkGreen)}};
  return TooltipLine{TextSpan{text, coloured(modifier_colour(modifier.attribute, value))}};
}

}  // namespace

// Type, id, amount and operation are required, and a failure in one of them drops this entry while
// the caller carries on with the next.
std::optional<TooltipModifier> parse_attribute_modifier(const NbtTag& entry) {
  if (entry.compound() == nullptr) return std::nullopt;
  TooltipModifier out;
  const auto type = string_entry(entry, "type");
  if (!type) return std::nullopt;
  // "voxelmoor:armor" and "armor" both end up as "armor". A type from another namespace is
  // refused, since the name key is built from the bare path.
  if (type->starts_with(kNamespacePrefix)) {
    out.attribute = type->substr(kNamespacePrefix.size());
  } else if (type->find(':') != std::string::npos) {
    return std::nullopt;
  } else {
    out.attribute = *type;
  }
  const auto id = string_entry(entry, "id");
  if (!id) return std::nullopt;
  // An id from another namespace keeps its prefix and so cannot be taken for one of the base
  // attack ids.
  out.id = strip_namespace(*id);
  out.slot = string_entry(entry, "slot").value_or("any");
  const NbtTag* amount = entry.compound_get("amount");
  const auto number = amount == nullptr ? std::nullopt : nbt_numbers::as_f64(*amount);
  // Infinity and NaN stop here, before the sign tests and number formatting that assume an
  // ordinary value.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  out.amount = *number;
  const auto operation = string_entry(entry, "operation");
  if (!operation) return std::nullopt;
  const auto op = std::ranges::find(kOperations, *operation);
  if (op == kOperations.end()) return std::nullopt;
  out.operation = static_cast<AttributeOperation>(op - kOperations.begin());
  // A display that is absent, is not a compound or has no readable type counts as "default"; a
  // type that is readable but unknown drops the entry.
  std::string kind = "default";
  const NbtTag* display = entry.compound_get("display");
  if (display != nullptr && display->compound() != nullptr) {
    if (auto written = string_entry(*display, "type")) kind = std::move(*written);
  }
  if (kind == "hidden") {
    // The entry is still returned with its flag set; it is passed over when the lines are built.
    out.hidden = true;
  } else if (kind == "override") {
    // display cannot be null here, because kind differs from "default" only after the check above
    // has passed.
    const NbtTag* value = display->compound_get("value");
    if (value == nullptr) return std::nullopt;
    out.override_text = value->clone();
  } else if (kind != "default") {
    return std::nullopt;
  }
  return out;
}

// The value is rounded to whole hundredths and printed from integers. For example, 2.5 gives 250,
// "2.50" and then "2.5", and -0.125 gives -12.5, which rounds to -13 and prints "-0.13". A value
// like -0.004 rounds to zero and prints "0" without a minus, as the sign is taken from the
// integer.
std::string modifier_number_text(double value) {
  char text[512];
  const double hundredths = std::round(value * 100.0);  // halves away from zero
  // Below 2^53 a double holds whole numbers exactly and the cast fits in 64 bits. Larger values
  // are printed directly; the longest finite double needs a little over 310 characters, which the
  // buffer holds.
  if (std::fabs(hundredths) < 9007199254740992.0) {
    const auto n = static_cast<std::int64_t>(hundredths);
    const std::uint64_t magnitude = n < 0 ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
    std::snprintf(text, sizeof text, "%s%llu.%02llu", n < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
  } else {
    std::snprintf(text, sizeof text, "%.2f", value);
  }
  std::string out = text;
  // Trimming stops at the point, so "100.00" becomes "100" and not "1". The test keeps text
  // without a point from losing its own zeros.
  if (out.find('.') != std::string::npos) {
    while (out.ends_with('0')) out.pop_back();
    if (out.ends_with('.')) out.pop_back();
  }
  return out;
}

TooltipModifier builtin_attribute_modifier(std::string_view attribute, std::string_view id, std::string_view slot,
                                           double amount) {
  return TooltipModifier{std::string(attribute),      std::string(id), std::string(slot), std::nullopt, amount, false,
                         AttributeOperation::AddValue};
}

std::vector<TooltipModifier> builtin_item_modifiers(std::string_view item_id) {
  std::vector<TooltipModifier> out;
  if (!item_id.starts_with(kNamespacePrefix)) return out;
  const std::string_view path = item_id.substr(kNamespacePrefix.size());
  // The cut is at the first underscore, so "iron_horse_armor" becomes "iron" and "horse_armor".
  // Without an underscore the material is the whole path and the kind is empty.
  const std::size_t split = path.find('_');
  const std::string_view material = path.substr(0, split);
  const std::string_view kind = split == std::string_view::npos ? std::string_view{} : path.substr(split + 1);

  if (const auto damage = weapon_damage(path, material, kind)) {
    // Damage and speed come from separate tables that must cover the same weapons: a name that
    // weapon_damage accepts but that has no speed ends in the fatal call.
    const auto speed = inventory::default_item_modifiers(item_id);
    if (!speed) fatal("known vanilla weapon has an attack-speed modifier");
    out.push_back(builtin_attribute_modifier("attack_damage", "base_attack_damage", "mainhand", *damage));
    out.push_back(builtin_attribute_modifier("attack_speed", "base_attack_speed", "mainhand", *speed));
    return out;
  }
  const auto piece = std::ranges::find(kArmourPieces, kind, &ArmourPiece::kind);
  const auto armour = std::ranges::find(kArmourMaterials, material, &ArmourMaterial::name);
  if (piece != kArmourPieces.end() && armour != kArmourMaterials.end()) {
    const double value = armour->pieces[static_cast<std::size_t>(piece - kArmourPieces.begin())];
    // A "turtle_boots" finds both its material and its kind but no value, and falls through to the
    // checks below.
    if (value != kNoPiece) {
      const std::string id = "armor." + std::string(piece->kind);
      push_armour(out, id, piece->slot, value, armour->toughness, material == "netherite");
      return out;
    }
  }
  // This is matched by its whole path, because "wolf" is not a material in any of the tables.
  if (path == "wolf_armor") {
    push_armour(out, "armor.body", "body", 11, 0, false);
    return out;
  }
  if (kind == "horse_armor" || kind == "nautilus_armor") {
    const auto body = std::ranges::find(kBodyArmour, material, &BodyArmour::material);
    // Horse armour comes in each listed material, while nautilus armour also needs the flag:
    // "golden_nautilus_armor" gives 7, "leather_nautilus_armor" nothing.
    if (body != kBodyArmour.end() && (kind == "horse_armor" || body->nautilus))
      push_armour(out, "armor.body", "body", body->armour, body->toughness, material == "netherite");
  }
  return out;
}

std::vector<TooltipModifier> enchantment_attribute_modifiers(const ItemStack& stack,
                                                             const EnchantmentTooltips& enchantments) {
  std::vector<TooltipModifier> out;
  const NbtTag* listed = stack.components.compound_get("voxelmoor:enchantments");
  if (listed == nullptr || listed->compound() == nullptr) return out;
  std::vector<SlotEffect> effects;
  std::vector<std::string_view> handled;
  for (const NbtEntry& entry : listed->compound()->entries) {
    const auto key = tarn::to_utf8(entry.name);
    if (!key) continue;
    const auto id = resource_id_canonical_string(*key);
    if (!id) continue;
    const auto level = entry.value.as_i32();
    // Negative levels must be dropped before the cast to unsigned below, where -1 would become
    // 4294967295.
    if (!level || *level < 0) continue;
    const auto definition = enchantments.entries.find(*id);
    if (definition == enchantments.entries.end() || !definition->second.attributes) continue;
    const TooltipAttributes& attributes = *definition->second.attributes;
    handled.clear();
    for (const std::string& slot : attributes.slot_groups) {
      // A slot group named twice by one enchantment would otherwise list its effects twice. The
      // views point into the definition's own strings and are cleared for each enchantment.
      if (std::ranges::find(handled, slot) != handled.end()) continue;
      handled.push_back(slot);
      auto evaluated = enchantment_effects::tooltip_modifiers(attributes, slot, static_cast<std::uint32_t>(*level));
      if (evaluated) tooltips::collect_lines(std::move(*evaluated), slot, effects);
    }
  }
  for (SlotEffect& item : effects) {
    // The path alone is kept as the attribute's name, so one from another namespace would pass for
    // the game's own.
    if (item.effect.attribute.ns != kDefaultNamespace) continue;
    out.push_back(TooltipModifier{std::move(item.effect.attribute.path), item.effect.id.to_string(),
                                  std::move(item.slot), std::nullopt, item.effect.amount, false,
                                  item.effect.operation});
  }
  return out;
}

std::vector<TooltipLine> attribute_modifier_lines(const ItemStack& stack, const GuiAssets& assets,
                                                  const EnchantmentTooltips& enchantments,
                                                  const PlayerAttackBase& base) {
  const NbtTag& patch = stack.components;
  std::vector<TooltipModifier> modifiers;
  // The component replaces the built-in modifiers just by being present, so an empty list, or a
  // value that is not a list, leaves the enchantments' modifiers alone. The "!" key marks the
  // component as removed and also suppresses the built-in ones.
  if (const NbtTag* listed = patch.compound_get("voxelmoor:attribute_modifiers")) {
    if (listed->list() != nullptr) {
      for (const NbtTag& entry : listed->list()->elements) {
        if (auto modifier = parse_attribute_modifier(entry)) modifiers.push_back(std::move(*modifier));
      }
    }
  } else if (patch.compound_get("!voxelmoor:attribute_modifiers") == nullptr) {
    modifiers = builtin_item_modifiers(stack.id);
  }
  for (TooltipModifier& modifier : enchantment_attribute_modifiers(stack, enchantments))
    modifiers.push_back(std::move(modifier));

  std::vector<TooltipLine> lines;
  // Walking the modifiers again for each group keeps their source order within it: listed or
  // built-in first, then enchantments.
  for (const std::string_view group : kSlotGroups) {
    bool started = false;
    for (const TooltipModifier& modifier : modifiers) {
      if (modifier.hidden || modifier.slot != group) continue;
      // The blank line and heading wait for the first modifier that is not hidden, so a group
      // without one leaves no gap.
      if (!started) {
        started = true;
        const std::string key = "item.modifiers." + std::string(group);
        lines.emplace_back();
        lines.push_back(
            {TextSpan{text_component::translate_owned(&assets, key, key), coloured(tooltip_colours::kGrey)}});
      }
      if (auto line = modifier_line(modifier, assets, base)) lines.push_back(std::move(*line));
    }
  }
  return lines;
}

}  // namespace attribute_tooltip

namespace tooltips {

void collect_lines(std::vector<EnchantmentTooltipModifier>&& effects, std::string_view slot,
                   std::vector<SlotEffect>& out) {
  for (EnchantmentTooltipModifier& effect : effects) out.push_back(SlotEffect{std::move(effect), std::string(slot)});
  // The elements have been moved from, so the caller's vector is emptied rather than left holding
  // husks.
  effects.clear();
}

}  // namespace tooltips
}  // namespace loam
