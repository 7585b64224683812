/*
 * Builds the text lines of an item's tooltip from the component patch on its stack.
 * build_item_tooltip drives the work: it reads the display component first, since that can
 * suppress the whole tooltip or single sections, then appends the name, potion, enchantment, lore
 * and attribute modifier lines in display order. Colour flows from rarity and enchantments into
 * one text style, which the name's spans then carry. Malformed or missing data drops a line or
 * falls back to a default instead of failing the tooltip. No state is kept here between calls.
 */
#include "render/items/attribute_tooltip.h"

#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "resources/item_registry.h"
#include "resources/resource_id.h"

namespace loam::attribute_tooltip {
namespace {

constexpr std::string_view kNamespacePrefix = "voxelmoor:";

// Tests presence only, whatever the value. A key starting with "!" marks a component as removed
// from the item's defaults, so callers look such keys up just like ordinary ones.
bool holds(const NbtTag& patch, std::string_view key) { return patch.compound_get(key) != nullptr; }

std::string_view strip_namespace(std::string_view text) {
  if (text.starts_with(kNamespacePrefix)) text.remove_prefix(kNamespacePrefix.size());
  return text;
}

// A null compound and an absent entry both give none, so the caller needs just one check.
std::optional<std::string> string_entry(const NbtTag* compound, std::string_view key) {
  if (compound == nullptr) return std::nullopt;
  const NbtTag* value = compound->compound_get(key);
  return value == nullptr ? std::nullopt : nbt_string_tag_to_string(*value);
}

// The result indexes the colour table in name_colour, so it must stay within 0 to 3. The registry
// default is taken only when the patch does not remove the component and the value is in range. An
// explicit name in the patch then overrides it, while an unknown name or a tag that yields no text
// leaves the earlier value standing.
std::uint8_t rarity_of(const ItemStack& stack, const GuiAssets& assets) {
  const NbtTag& patch = stack.components;
  std::uint8_t rarity = kRarityCommon;
  if (!holds(patch, "!voxelmoor:rarity") && assets.item_registry) {
    const std::uint8_t found = assets.item_registry->default_rarity_of(stack.id);
    if (found <= kRarityEpic) rarity = found;
  }
  if (const NbtTag* value = patch.compound_get("voxelmoor:rarity")) {
    if (const auto text = nbt_string_tag_to_string(*value)) {
      constexpr std::array<std::string_view, 4> kNames = {"common", "uncommon", "rare", "epic"};
      // The position in kNames is the rarity value, so the order of the names matters: "rare"
      // gives 2.
      for (std::uint8_t i = 0; i < kNames.size(); ++i) {
        if (*text == kNames[i]) rarity = i;
      }
    }
  }
  return rarity;
}

// A non-empty enchantments compound raises the colour: common and uncommon names turn aqua, higher
// ones light purple. Stored enchantments do not count here. Without enchantments, rarity 2 picks
// kAqua from the table.
std::uint32_t name_colour(const NbtTag& patch, std::uint8_t rarity) {
  using namespace tooltip_colours;
  const NbtTag* enchantments = patch.compound_get("voxelmoor:enchantments");
  if (enchantments != nullptr && enchantments->compound() != nullptr && !enchantments->compound()->entries.empty())
    return rarity <= kRarityUncommon ? kAqua : kLightPurple;
  constexpr std::array<std::uint32_t, 4> kByRarity = {kWhite, kYellow, kAqua, kLightPurple};
  return kByRarity[rarity];
}

// The prefix of a potion item's name key; none for other items.
std::optional<std::string_view> potion_name_prefix(std::string_view item) {
  if (item == "voxelmoor:potion") return "item.voxelmoor.potion.effect.";
  if (item == "voxelmoor:splash_potion") return "item.voxelmoor.splash_potion.effect.";
  if (item == "voxelmoor:lingering_potion") return "item.voxelmoor.lingering_potion.effect.";
  if (item == "voxelmoor:tipped_arrow") return "item.voxelmoor.tipped_arrow.effect.";
  return std::nullopt;
}

// Gives the last part of the potion's name key; "empty" stands in when no id can be read. The
// component may be a compound or a bare string id. A custom_name is returned as it is, without the
// trimming below.
std::string potion_name(const NbtTag& patch) {
  const NbtTag* contents = patch.compound_get("voxelmoor:potion_contents");
  if (contents == nullptr) return "empty";
  std::optional<std::string> id;
  if (contents->compound() != nullptr) {
    if (auto custom = string_entry(contents, "custom_name")) return std::move(*custom);
    id = string_entry(contents, "potion");
  } else {
    id = nbt_string_tag_to_string(*contents);
  }
  if (!id) return "empty";
  std::string_view name = *id;
  // Long and strong variants share the base potion's name: "voxelmoor:long_swiftness" becomes
  // "long_swiftness" here and "swiftness" after the prefix is cut.
  if (const auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  if (name.starts_with("long_")) {
    name.remove_prefix(5);
  } else if (name.starts_with("strong_")) {
    name.remove_prefix(7);
  }
  return std::string(name);
}

TooltipLine component_line(const NbtTag& component, const TextStyle& style, const GuiAssets& assets) {
  auto spans = text_component::to_spans(component, style, assets);
  return spans ? std::move(*spans) : TooltipLine{};
}

// The first source that applies wins: custom name, potion name, item_name component, then the
// item's own description key. A potion item therefore ignores item_name. Removing item_name
// through the patch gives an empty line, not the default name.
TooltipLine name_line(const ItemStack& stack, const GuiAssets& assets) {
  const NbtTag& patch = stack.components;
  const NbtTag* custom_name = patch.compound_get("voxelmoor:custom_name");
  TextStyle style = coloured(name_colour(patch, rarity_of(stack, assets)));
  // Set before the style is handed on, so a custom name is italic and the other sources are not.
  style.italic = custom_name != nullptr;
  if (custom_name != nullptr) return component_line(*custom_name, style, assets);
  if (const auto prefix = potion_name_prefix(stack.id)) {
    const std::string key = std::string(*prefix) + potion_name(patch);
    return {TextSpan{text_component::translate_owned(&assets, key, key), style}};
  }
  if (const NbtTag* item_name = patch.compound_get("voxelmoor:item_name"))
    return component_line(*item_name, style, assets);
  if (holds(patch, "!voxelmoor:item_name")) return {};
  std::optional<std::string> key;
  if (assets.item_registry) key = assets.item_registry->description_id(stack.id);
  // With no key from the registry, one is built from the id: "voxelmoor:stone" becomes
  // "item.voxelmoor.stone".
  if (!key) {
    key = "item." + stack.id;
    for (char& c : *key) {
      if (c == ':') c = '.';
    }
  }
  return {TextSpan{text_component::translate_owned(&assets, *key, *key), style}};
}

// Works in two passes: collect the valid entries by canonical id, then emit them in tooltip order.
// Entries with an unreadable name, a level outside 1 to kMaxEnchantmentLevel or no known
// definition are skipped without affecting the rest.
void append_enchantment_lines(std::vector<TooltipLine>& lines, const NbtTag& patch, const NbtTag* display,
                              std::string_view component, const GuiAssets& assets,
                              const EnchantmentTooltips& enchantments) {
  if (is_tooltip_component_hidden(display, component)) return;
  const NbtTag* value = patch.compound_get(component);
  if (value == nullptr || value->compound() == nullptr) return;
  struct Seen {
    std::string id;
    std::int32_t level = 0;
    const EnchantmentTooltipEntry* entry = nullptr;
    bool emitted = false;
  };
  std::vector<Seen> seen;
  std::unordered_map<std::string_view, std::size_t> index;
  const auto& entries = value->compound()->entries;
  seen.reserve(entries.size());
  index.reserve(entries.size());
  for (const NbtEntry& entry : entries) {
    const auto key = tarn::to_utf8(entry.name);
    if (!key) continue;
    auto id = resource_id_canonical_string(*key);
    if (!id) continue;
    const auto level = entry.value.as_i32();
    if (!level || *level < 1 || *level > kMaxEnchantmentLevel) continue;
    const auto definition = enchantments.entries.find(*id);
    if (definition == enchantments.entries.end()) continue;
    // Names that canonicalise to the same id merge into one line: the first keeps its place, the
    // last valid level wins. Levels 2 and then 5 show a single line with level 5.
    if (const auto known = index.find(*id); known != index.end()) {
      seen[known->second].level = *level;
      continue;
    }
    seen.push_back(Seen{std::move(*id), *level, &definition->second, false});
    // Stable views: `seen` was reserved for every entry and never grows past it.
    index.emplace(seen.back().id, seen.size() - 1);
  }
  const auto emit = [&](Seen& item) {
    if (item.emitted) return;
    // Marked before the description is converted, so an entry whose conversion fails is not tried
    // again by the second pass.
    item.emitted = true;
    const TextStyle style =
        coloured(enchantments.curses.contains(item.id) ? tooltip_colours::kRed : tooltip_colours::kGrey);
    auto spans = text_component::to_spans(item.entry->description, style, assets);
    if (!spans) return;
    // The level is left out only for level 1 of an enchantment whose maximum is 1. Level 1 of a
    // maximum of 5 still shows it.
    if (item.level != 1 || item.entry->max_level != 1) {
      const std::string key = "enchantment.level." + std::to_string(item.level);
      spans->push_back(TextSpan{" " + text_component::translate_owned(&assets, key, key), style});
    }
    lines.push_back(std::move(*spans));
  };
  for (const std::string& id : enchantments.tooltip_order) {
    if (const auto found = index.find(id); found != index.end()) emit(seen[found->second]);
  }
  // Picks up what tooltip_order does not list, in the order the patch holds it; the emitted flag
  // keeps the others from appearing twice.
  for (Seen& item : seen) emit(item);
}

void append_lore(std::vector<TooltipLine>& lines, const NbtTag& patch, const NbtTag* display, const GuiAssets& assets) {
  if (is_tooltip_component_hidden(display, "voxelmoor:lore")) return;
  const NbtTag* lore = patch.compound_get("voxelmoor:lore");
  if (lore == nullptr || lore->list() == nullptr) return;
  TextStyle style = coloured(tooltip_colours::kDarkPurple);
  style.italic = true;
  const auto& elements = lore->list()->elements;
  // The cap counts stored elements, not lines produced, so an element that fails to convert still
  // uses up a place.
  const std::size_t count = std::min(elements.size(), kMaxLoreLines);
  for (std::size_t i = 0; i < count; ++i) {
    if (auto spans = text_component::to_spans(text_component::unwrap_list_element(elements[i]), style, assets))
      lines.push_back(std::move(*spans));
  }
}

}  // namespace

// Splits a packed 0xRRGGBB value; the casts keep the low eight bits of each shift, so 0xFF5500
// gives 255, 85, 0.
TextStyle coloured(std::uint32_t rgb) {
  TextStyle style;
  style.has_colour = true;
  style.colour = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                  static_cast<std::uint8_t>(rgb)};
  return style;
}

// The namespace is stripped on both sides, so a hidden entry "lore" matches "voxelmoor:lore". A
// missing display component or a hidden_components tag that is not a list hides nothing.
bool is_tooltip_component_hidden(const NbtTag* display, std::string_view component) {
  if (display == nullptr) return false;
  const NbtTag* hidden = display->compound_get("hidden_components");
  if (hidden == nullptr || hidden->list() == nullptr) return false;
  const std::string_view wanted = strip_namespace(component);
  for (const NbtTag& entry : hidden->list()->elements) {
    const auto text = nbt_string_tag_to_string(entry);
    if (text && strip_namespace(*text) == wanted) return true;
  }
  return false;
}

std::string translate_with_args(const GuiAssets& assets, std::string_view key, std::string_view first,
                                std::string_view second) {
  return text_component::format_args(text_component::translate(&assets, key, key), {first, second});
}

std::vector<TooltipLine> build_item_tooltip(const ItemStack& stack, const GuiAssets& assets,
                                            const EnchantmentTooltips& enchantments, const PlayerAttackBase& base) {
  const NbtTag& patch = stack.components;
  const NbtTag* display = patch.compound_get("voxelmoor:tooltip_display");
  if (display != nullptr) {
    const NbtTag* hide = display->compound_get("hide_tooltip");
    // A tag that does not read as an integer counts as 0 and leaves the tooltip visible.
    if (hide != nullptr && hide->as_i32().value_or(0) != 0) return {};
  }
  std::vector<TooltipLine> lines;
  // Pushed even when the name comes out empty, so a tooltip that is not hidden has its name line
  // at index 0.
  lines.push_back(name_line(stack, assets));
  if (!is_tooltip_component_hidden(display, "voxelmoor:potion_contents")) {
    if (auto potion = potion_lines(stack, assets)) {
      for (TooltipLine& line : *potion) lines.push_back(std::move(line));
    }
  }
  append_enchantment_lines(lines, patch, display, "voxelmoor:stored_enchantments", assets, enchantments);
  append_enchantment_lines(lines, patch, display, "voxelmoor:enchantments", assets, enchantments);
  append_lore(lines, patch, display, assets);
  if (!is_tooltip_component_hidden(display, "voxelmoor:attribute_modifiers")) {
    for (TooltipLine& line : attribute_modifier_lines(stack, assets, enchantments, base))
      lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace loam::attribute_tooltip
