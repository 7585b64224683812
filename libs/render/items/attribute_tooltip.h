#pragma once

// Item tooltips: the styled lines shown for the stack under the pointer, built from the stack's own
// components (name, potion contents, enchantments, lore and attribute modifiers) with every composed
// text translated through the language table, the key itself standing in for a missing text. The
// caller rebuilds the lines every GUI frame while the pointer rests on a stack; nothing is cached.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/documents/attribute_modifier.h"
#include "gamedata/enchantments/enchantment_effects.h"
#include "gamedata/enchantments/enchantment_tooltips.h"
#include "gui/menu_assets.h"
#include "gui/text_component.h"
#include "gui/tooltip.h"
#include "persistence/nbt_tag.h"
#include "session/items/item_stack.h"

namespace loam {

// The player's own base attack values, which weapon lines fold into their base modifiers when known.
struct PlayerAttackBase {
  bool known = false;
  double attack_damage = 0;
  double attack_speed = 0;
};

// One attribute modifier as the tooltip lists it.
struct TooltipModifier {
  std::string attribute;  // without namespace: "attack_damage"
  std::string id;
  std::string slot;                     // the slot group it applies in
  std::optional<NbtTag> override_text;  // a text component shown instead of the formatted line
  double amount = 0;
  bool hidden = false;
  AttributeOperation operation = AttributeOperation::AddValue;
};

// One status effect a potion would give.
struct PotionEffectEntry {
  std::string_view effect;     // one of the known effect names, without namespace
  std::int32_t duration = 0;   // ticks; -1 is infinite
  std::uint8_t amplifier = 0;  // 0 is level I
};

// An enchantment's evaluated attribute effect with the slot name it was evaluated for.
struct SlotEffect {
  EnchantmentTooltipModifier effect;
  std::string slot;
};

namespace tooltip_colours {
inline constexpr std::uint32_t kWhite = 0xFFFFFF, kYellow = 0xFFFF55, kAqua = 0x55FFFF, kLightPurple = 0xFF55FF,
                               kGrey = 0xAAAAAA, kDarkPurple = 0xAA00AA, kBlue = 0x5555FF, kRed = 0xFF5555,
                               kDarkGreen = 0x00AA00;
}  // namespace tooltip_colours

namespace attribute_tooltip {

inline constexpr std::size_t kMaxLoreLines = 256;
inline constexpr std::int32_t kMaxEnchantmentLevel = 255;

// An empty result means no tooltip. Never fails on stack data: a value that cannot be read drops only
// its own part (an entry, a line, a section); the name line is always first, blank if need be.
std::vector<TooltipLine> build_item_tooltip(const ItemStack& stack, const GuiAssets& assets,
                                            const EnchantmentTooltips& enchantments, const PlayerAttackBase& base);

// Whether the "voxelmoor:tooltip_display" value (null when absent) hides `component`.
bool is_tooltip_component_hidden(const NbtTag* display, std::string_view component);
// The key's translation used as a template for the two arguments; as translated when it cannot be.
std::string translate_with_args(const GuiAssets& assets, std::string_view key, std::string_view first,
                                std::string_view second);
// A style with only a colour (0xRRGGBB).
TextStyle coloured(std::uint32_t rgb);

// The potion section: none when the stack has none or its contents cannot be read.
std::optional<std::vector<TooltipLine>> potion_lines(const ItemStack& stack, const GuiAssets& assets);
// The effects of a potion id ("voxelmoor:strong_swiftness"); none for an unknown potion or variant.
std::optional<std::vector<PotionEffectEntry>> base_potion_effects(std::string_view potion);
// "mm:ss", or "hh:mm:ss" from 72000 ticks on.
std::string duration_text(std::int32_t ticks);

// One entry of "voxelmoor:attribute_modifiers", or none when it is not shown at all.
std::optional<TooltipModifier> parse_attribute_modifier(const NbtTag& entry);
std::vector<TooltipLine> attribute_modifier_lines(const ItemStack& stack, const GuiAssets& assets,
                                                  const EnchantmentTooltips& enchantments,
                                                  const PlayerAttackBase& base);
// Two decimals, rounded half away from zero, with trailing zeros and a bare point removed.
std::string modifier_number_text(double value);

TooltipModifier builtin_attribute_modifier(std::string_view attribute, std::string_view id, std::string_view slot,
                                           double amount);
// The modifiers the game's weapons and armour carry as item defaults.
std::vector<TooltipModifier> builtin_item_modifiers(std::string_view item_id);
std::vector<TooltipModifier> enchantment_attribute_modifiers(const ItemStack& stack,
                                                             const EnchantmentTooltips& enchantments);

}  // namespace attribute_tooltip

namespace tooltips {

// Appends each effect evaluated for `slot` with a copy of the slot name, in order.
void collect_lines(std::vector<EnchantmentTooltipModifier>&& effects, std::string_view slot,
                   std::vector<SlotEffect>& out);

}  // namespace tooltips
}  // namespace loam
