/*
 * Picks a random enchantment for an item by collecting the options that suit it, drawing an index
 * among them and then drawing a level. An empty value means that nothing suited the item, while a
 * failure means an unregistered item, too many options or an unusable draw.
 */
#include "session/items/random_enchantment.h"

#include <limits>
#include <vector>

namespace loam::random_enchantment {

Result<std::optional<ChosenEnchantment>> choose_from(const EnchantmentOptions& set, const ResourceId& item,
                                                     LootRandom& random) {
  if (!set.item_ids || !set.item_ids->contains(item)) return fail("item is not registered");
  // A book takes any enchantment: it becomes an enchanted book holding it.
  const bool book = item.ns == "voxelmoor" && item.path == "book";
  const std::string item_text = item.to_string();
  std::vector<const EnchantmentOption*> eligible;
  for (const EnchantmentOption& option : set.options) {
    if (book || !set.only_compatible || option.supported_items.contains(item_text)) eligible.push_back(&option);
  }
  if (eligible.empty()) return std::nullopt;
  if (eligible.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return fail("too many enchantments");
  }
  const auto count = static_cast<std::int32_t>(eligible.size());
  const auto index = random.next_bounded(count);
  if (!index) return fail("random source rejected enchantment count");
  if (*index < 0 || *index >= count) return fail("invalid random enchantment index");
  const EnchantmentOption& chosen = *eligible[static_cast<std::size_t>(*index)];
  const std::int32_t max_level = chosen.max_level;
  // A single level needs no draw, so such a choice consumes one number from the generator instead
  // of two.
  if (max_level == 1) return ChosenEnchantment{chosen.id, 1};
  const auto level = random.next_bounded(max_level);
  if (!level) return fail("random source rejected enchantment level");
  if (*level < 0 || *level >= max_level) return fail("invalid random enchantment level");
  // The draw starts at zero: a maximum level of 5 yields 0 to 4, hence levels 1 to 5.
  return ChosenEnchantment{chosen.id, *level + 1};
}

}  // namespace loam::random_enchantment
