/*
 * Folds one enchantment's entries over a float in table order, so each entry works on the value
 * the previous one left. Two thin wrappers pick a registry table and share one routine, which
 * checks level, table and enchantment before it touches the value. Entries with a binomial chance
 * draw from the caller's random source, so the order of entries and the number of trials both
 * shape later draws.
 */
#include "session/items/enchantment_value_effects.h"

#include <cmath>

#include "gamedata/enchantments/enchantment_effects.h"

namespace loam {
namespace {

constexpr float kMaxBinomialValue = 1'000'000.0f;
// Above this many trials the game would switch to a normal approximation, whose draws are not built.
constexpr float kExactTrialLimit = 128.0f;
constexpr float kApproximationSpread = 20.0f;

Result<float> remove_binomial(float v, float p, Lcg48Random& random) {
  // NaN and infinity must stop here, and the cap bounds the loop below, which runs once per unit
  // of value.
  if (!std::isfinite(v) || v > kMaxBinomialValue) return fail("item damage value is too large");
  // All three conditions must hold to fail. With v = 200 and p = 0.05, v * p is 10, so the 200
  // trials are still drawn one by one; with p = 0.5 both products are 100 and the call fails.
  if (v > kExactTrialLimit && v * p >= kApproximationSpread && (1.0f - p) * v >= kApproximationSpread) {
    return fail("Gaussian item damage effects are not supported yet");
  }
  // Zero and negative values come back unchanged and use no draw.
  if (!(v > 0.0f)) return v;
  std::int32_t successes = 0;
  // A fractional value rounds the number of trials up: 2.5 gives three draws, so the result lies
  // between 2.5 and -0.5.
  for (std::int32_t k = 1; static_cast<float>(k - 1) < v; ++k) {
    if (p > random.next_float()) ++successes;
  }
  return v - static_cast<float>(successes);
}

}  // namespace

Result<ValueEffectOutcome> apply_enchantment_value_effect(const StoredTagSets& item_tags, const ValueEffectTable* table,
                                                          const ResourceId& enchantment, std::uint32_t level,
                                                          std::string_view item_id, float value, Lcg48Random& random) {
  if (level < 1 || level > enchantment_effects::kMaxLevel) return fail("invalid enchantment level");
  if (table == nullptr) return fail("enchantment is absent from the active registry");
  const auto found = table->find(enchantment);
  if (found == table->end()) return fail("enchantment is absent from the active registry");
  // The table stores a result per enchantment, so an unsupported one fails only when it is asked
  // for.
  if (!found->second) return fail("unsupported item damage effect: " + found->second.error());
  const ResourceId item = LOAM_TRY(ResourceId::parse(item_id));
  const std::vector<ItemDamageEffect>& entries = *found->second;
  float v = value;
  for (const ItemDamageEffect& entry : entries) {
    // An entry that does not match is skipped before any draw, leaving the random sequence as it
    // was.
    if (!LOAM_TRY(item_damage_predicate::matches(entry.requirements, item, item_tags))) continue;
    if (entry.binomial_chance) {
      v = LOAM_TRY(remove_binomial(v, entry.binomial_chance->evaluate(level), random));
    } else {
      v = entry.effect.apply(level, v);
    }
  }
  return ValueEffectOutcome{v, !entries.empty()};
}

Result<ValueEffectOutcome> apply_item_damage_effect(const EnchantmentRegistry& registry, const ResourceId& enchantment,
                                                    std::uint32_t level, std::string_view item_id, float value,
                                                    Lcg48Random& random) {
  return apply_enchantment_value_effect(registry.item_tags, &registry.item_damage, enchantment, level, item_id, value,
                                        random);
}

Result<ValueEffectOutcome> apply_block_experience_effect(const EnchantmentRegistry& registry,
                                                         const ResourceId& enchantment, std::uint32_t level,
                                                         std::string_view item_id, float value, Lcg48Random& random) {
  return apply_enchantment_value_effect(registry.item_tags, &registry.block_experience, enchantment, level, item_id,
                                        value, random);
}

}  // namespace loam
