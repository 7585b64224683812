#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/enchantments/enchantment_options.h"
#include "resources/resource_id.h"

namespace loam {

// The draws of loot generation: those of `RandomSource` and a boolean.
class LootRandom : public RandomSource {
 public:
  virtual bool next_boolean() = 0;
};

// A generator seen through `LootRandom`; it draws from the generator it refers to.
template <typename Generator>
class LootRandomOf final : public LootRandom {
 public:
  explicit LootRandomOf(Generator& generator) : generator_(generator) {}
  float next_float() override { return generator_.next_float(); }
  std::optional<std::int32_t> next_bounded(std::int32_t bound) override { return generator_.next_bounded(bound); }
  bool next_boolean() override { return generator_.next_boolean(); }

 private:
  Generator& generator_;
};

struct ChosenEnchantment {
  ResourceId id;
  std::int32_t level = 1;

  friend bool operator==(const ChosenEnchantment&, const ChosenEnchantment&) = default;
};

namespace random_enchantment {

// Draws straight from `random`; callers that must keep their generator on failure draw from a copy.
Result<std::optional<ChosenEnchantment>> choose_from(const EnchantmentOptions& set, const ResourceId& item,
                                                     LootRandom& random);

// An index among the eligible candidates and, above maximum level 1, a level; the generator moves
// only when an enchantment is chosen.
template <typename Generator>
Result<std::optional<ChosenEnchantment>> choose(const EnchantmentOptions& set, const ResourceId& item,
                                                Generator& random) {
  Generator copy = random;
  LootRandomOf<Generator> source(copy);
  auto chosen = choose_from(set, item, source);
  if (chosen && *chosen) random = copy;
  return chosen;
}

}  // namespace random_enchantment
}  // namespace loam
