/*
 * Generates the contents of a chest from a loot table. `generate_from` first resolves every named
 * entry and computes its weight, then rolls each pool into a common list of stacks, and finally
 * splits and scatters those stacks over the free slots. All randomness comes from one source, so
 * the order and number of draws decide the result: moving, adding or skipping a draw changes
 * everything generated after it. Errors stop the generation, and nothing is returned in part.
 */
#include "session/items/chest_loot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/saturating.h"
#include "resources/item_registry.h"
#include "session/items/component_patch.h"

namespace loam {
namespace {

constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();

bool is_item(const ResourceId& id, std::string_view path) { return id.ns == "voxelmoor" && id.path == path; }

// An entry's own modifiers, then its pool's, then the table's: every walk uses this order.
template <typename Visit>
void for_each_modifier(const ChestLootEntry& entry, const ChestLootPool& pool, const ChestLootTable& table,
                       Visit&& visit) {
  for (const auto* list : {&entry.modifiers, &pool.modifiers, &table.modifiers}) {
    for (const ChestLootModifier& modifier : *list) visit(modifier);
  }
}

// `entry` points into the loot table, which must outlive the candidate. An entry without a name
// keeps a default `item`.
struct Candidate {
  const ChestLootEntry* entry = nullptr;
  LootItemInfo item;
  std::optional<LootItemInfo> book;  // the enchanted book a book entry may turn into
  std::int32_t weight = 0;
};

// Draws from 0 to `bound` - 1. The bound is taken as 64 bits so that a sum too large is refused
// and not cut short, and the drawn value is checked because callers use it as an index.
Result<std::int32_t> checked_draw(LootRandom& random, std::int64_t bound) {
  if (bound < 1 || bound > kI32Max) return fail("invalid random bound");
  const auto b = static_cast<std::int32_t>(bound);
  const auto value = random.next_bounded(b);
  if (!value) return fail("random source rejected bound");
  if (*value < 0 || *value >= b) return fail("random source returned an out-of-range value");
  return *value;
}

// Both ends are included: for 2 to 5 the span is 3, the draw is 0 to 3 and the result 2 to 5. An
// equal or reversed range gives the minimum without a draw.
Result<std::int32_t> evaluate(const IntProvider& provider, LootRandom& random) {
  if (provider.kind == IntProvider::Kind::constant) return provider.min;
  const std::int64_t span = std::int64_t{provider.max} - provider.min;
  if (span <= 0) return provider.min;
  if (span + 1 > kI32Max) return fail("invalid random bound");
  return provider.min + LOAM_TRY(checked_draw(random, span + 1));
}

// The ends may be providers themselves and are evaluated low before high, each with its own draws.
// If they leave no range, the low end is returned and no further float is drawn.
float evaluate(const LootFloatProvider& provider, LootRandom& random) {
  if (provider.kind == LootFloatProvider::Kind::constant || !provider.min || !provider.max) return provider.value;
  const float lo = evaluate(*provider.min, random);
  const float hi = evaluate(*provider.max, random);
  if (lo >= hi) return lo;
  const float u = random.next_float();
  const float spread = hi - lo;
  const float scaled = spread * u;
  return lo + scaled;
}

// Walks from the end and swaps each place with one at or before it, so a list of n items costs n -
// 1 draws and an empty or single one costs none.
template <typename List>
Result<void> shuffle(List& list, LootRandom& random) {
  for (std::size_t i = list.size(); i >= 2; --i) {
    const auto j = static_cast<std::size_t>(LOAM_TRY(checked_draw(random, static_cast<std::int64_t>(i))));
    std::swap(list[i - 1], list[j]);
  }
  return {};
}

// The lower limit of 1 also guards the splitting loop in `roll_pool`, which would never end with a
// stack limit of 0.
Result<LootItemInfo> resolve_limited(LootPrototypeContext& context, LootPrototypeRequest request,
                                     std::string_view limit_message) {
  const LootItemInfo info = LOAM_TRY(loot_prototype::resolve(context, request));
  if (info.stack_limit < 1 || info.stack_limit > 99) return fail(std::string(limit_message));
  return info;
}

// Makes no random draws. Entries are resolved before their weight is known, so a broken entry
// fails the table even if it could never be chosen.
Result<std::vector<std::vector<Candidate>>> preflight(const ChestLootTable& table, float luck,
                                                      LootPrototypeContext& context) {
  std::vector<std::vector<Candidate>> pools;
  pools.reserve(table.pools.size());
  for (const ChestLootPool& pool : table.pools) {
    std::vector<Candidate>& candidates = pools.emplace_back();
    for (const ChestLootEntry& entry : pool.entries) {
      Candidate candidate{&entry, {}, std::nullopt, 0};
      if (entry.name) {
        LootPrototypeRequest request{*entry.name, std::nullopt};
        bool damages = false;
        bool enchants = false;
        for_each_modifier(entry, pool, table, [&](const ChestLootModifier& modifier) {
          // The last potion in the walk wins, just as it does when the modifiers are applied to
          // the stack.
          if (modifier.kind == ChestLootModifier::Kind::set_potion) request.potion = modifier.id;
          damages = damages || modifier.kind == ChestLootModifier::Kind::set_damage;
          enchants = enchants || modifier.kind == ChestLootModifier::Kind::enchant_randomly;
        });
        candidate.item = LOAM_TRY(resolve_limited(context, std::move(request), "invalid item stack limit"));
        if (damages) {
          if (candidate.item.durability == LootDurability::unknown) return fail("loot item durability is unknown");
          // `apply_modifier` divides by the maximum damage, so zero must be refused here.
          if (candidate.item.durability == LootDurability::damageable && candidate.item.max_damage == 0) {
            return fail("invalid maximum durability");
          }
        }
        if (enchants && is_item(*entry.name, "book")) {
          candidate.book = LOAM_TRY(resolve_limited(context, {ResourceId{"voxelmoor", "enchanted_book"}, std::nullopt},
                                                    "invalid enchanted book stack limit"));
        }
      }
      // Luck shifts the weight by the entry's quality: weight 10 and quality 2 at luck 1.5 give
      // 13, while weight 1 and quality -1 at luck 2 give -1, which drops the entry.
      const float quality = static_cast<float>(entry.quality) * luck;
      candidate.weight = saturating_floor<std::int32_t>(static_cast<float>(entry.weight) + quality);
      if (candidate.weight > 0) candidates.push_back(std::move(candidate));
    }
  }
  return pools;
}

// The item info travels with the stack because a book turned into an enchanted book brings its own
// stack limit and durability.
struct RolledStack {
  LootStack stack;
  LootItemInfo item;
};

Result<void> apply_modifier(const ChestLootModifier& modifier, const Candidate& candidate, RolledStack& rolled,
                            LootRandom& random) {
  LootStack& stack = rolled.stack;
  switch (modifier.kind) {
    case ChestLootModifier::Kind::set_count: {
      const std::int32_t count = LOAM_TRY(evaluate(modifier.count, random));
      if (count < 0) return fail("number too small to fit in target type");
      stack.count = count;
      return {};
    }
    case ChestLootModifier::Kind::set_potion: stack.potion = modifier.id; return {};
    case ChestLootModifier::Kind::set_damage: {
      // An empty or undamageable stack returns before the draw, so it uses no randomness.
      if (stack.count == 0 || rolled.item.durability != LootDurability::damageable) return {};
      const auto max = static_cast<float>(rolled.item.max_damage);
      const float current = static_cast<float>(stack.damage.value_or(0));
      // The modifier works on the fraction of durability left. With a maximum of 100, damage 50
      // and `add` set, the base is 0.5; a drawn 0.25 makes it 0.75, and the new damage is 25.
      const float base = modifier.add ? 1.0f - current / max : 0.0f;
      float value = evaluate(modifier.damage, random);
      if (!std::isfinite(value)) value = 0.0f;
      const float fraction = std::min(1.0f, std::max(0.0f, value + base));
      const float lost = (1.0f - fraction) * max;
      const std::int64_t whole = std::max<std::int64_t>(0, saturating_floor<std::int64_t>(lost));
      stack.damage = static_cast<std::uint32_t>(std::min<std::int64_t>(whole, rolled.item.max_damage));
      return {};
    }
    case ChestLootModifier::Kind::enchant_randomly: {
      if (stack.count == 0) return fail("randomly enchanting an empty stack is unsupported");
      if (!modifier.enchantment_options) return fail("random enchantment registry is unavailable");
      const auto chosen = LOAM_TRY(random_enchantment::choose_from(*modifier.enchantment_options, stack.item, random));
      // When no enchantment is chosen the stack stays as it is, and a book remains a book.
      if (!chosen) return {};
      if (is_item(stack.item, "book")) {
        if (!candidate.book) return fail("enchanted book prototype is unavailable");
        // The stack is built anew with a count of 1, so a count, potion or damage set by an
        // earlier modifier is gone; later modifiers act on the enchanted book.
        stack = LootStack{ResourceId{"voxelmoor", "enchanted_book"}, {}, std::nullopt, std::nullopt, 1};
        rolled.item = *candidate.book;
      }
      const auto same = std::ranges::find(stack.enchantments, chosen->id, &LootEnchantment::id);
      // An enchantment already on the stack is not listed twice; the higher level stays.
      if (same != stack.enchantments.end()) {
        same->level = std::max(same->level, chosen->level);
      } else {
        stack.enchantments.push_back(LootEnchantment{chosen->id, chosen->level});
      }
      return {};
    }
  }
  return {};
}

Result<void> roll_pool(const ChestLootTable& table, const ChestLootPool& pool, const std::vector<Candidate>& candidates,
                       float luck, LootRandom& random, LootStacks& out) {
  // Summed in 64 bits so that the overflow test sees the true total.
  std::int64_t total_weight = 0;
  for (const Candidate& candidate : candidates) total_weight += candidate.weight;
  if (total_weight > kI32Max) return fail("loot weight overflow");
  const std::int32_t rolls = LOAM_TRY(evaluate(pool.rolls, random));
  float bonus = evaluate(pool.bonus_rolls, random);
  if (!std::isfinite(bonus)) bonus = 0.0f;
  // Rounds down, also below zero: 0.5 bonus rolls at luck 3 give 1 more roll, and at luck -1 they
  // take one away. A total below 1 rolls nothing.
  const std::int32_t bonus_rolls = saturating_floor<std::int32_t>(bonus * luck);
  const std::int64_t total = std::int64_t{rolls} + bonus_rolls;
  if (total > kI32Max || total < kI32Min) return fail("loot rolls overflow");
  if (total > chest_loot::kMaxRolls) return fail("too many loot rolls");
  for (std::int64_t roll = 0; roll < total; ++roll) {
    if (candidates.empty()) continue;
    const Candidate* chosen = &candidates.front();
    // A single candidate is taken without a draw.
    if (candidates.size() > 1) {
      // With weights 5, 3 and 2, a draw of 6 becomes 1 after the first and -2 after the second, so
      // the second is chosen.
      std::int64_t r = LOAM_TRY(checked_draw(random, total_weight));
      for (const Candidate& candidate : candidates) {
        r -= candidate.weight;
        if (r < 0) {
          chosen = &candidate;
          break;
        }
      }
    }
    const ChestLootEntry& entry = *chosen->entry;
    // A chosen entry without a name uses up its roll and gives nothing.
    if (!entry.name) continue;
    RolledStack rolled{LootStack{*entry.name, {}, std::nullopt, std::nullopt, 1}, chosen->item};
    // The visitor cannot leave the walk early, so the first failure is kept here and the remaining
    // modifiers are skipped.
    Result<void> applied;
    for_each_modifier(entry, pool, table, [&](const ChestLootModifier& modifier) {
      if (applied) applied = apply_modifier(modifier, *chosen, rolled, random);
    });
    LOAM_TRY(std::move(applied));
    LootStack& stack = rolled.stack;
    if (stack.count == 0) continue;
    const auto limit = static_cast<std::int32_t>(rolled.item.stack_limit);
    // A count of 150 with a limit of 64 becomes stacks of 64, 64 and 22.
    while (stack.count > limit) {
      LootStack part = stack;
      part.count = limit;
      LOAM_TRY(out.push(std::move(part)));
      stack.count -= limit;
    }
    LOAM_TRY(out.push(std::move(stack)));
  }
  return {};
}

// Splits stacks over the free slots while there are more slots than stacks, then places them.
Result<ChestLootSlots> distribute(std::vector<LootStack> generated, std::span<const std::uint8_t> slot_flags,
                                  LootRandom& random) {
  // A flag of 0 marks a free slot; the others stay empty in the result.
  std::vector<std::size_t> free;
  for (std::size_t i = 0; i < slot_flags.size(); ++i) {
    if (slot_flags[i] == 0) free.push_back(i);
  }
  LOAM_TRY(shuffle(free, random));
  std::vector<LootStack> single;
  std::vector<LootStack> splittable;
  for (LootStack& stack : generated) (stack.count > 1 ? splittable : single).push_back(std::move(stack));
  // Only a stack that can still be split draws the boolean.
  auto place = [&](LootStack stack) {
    if (stack.count > 1 && random.next_boolean()) {
      splittable.push_back(std::move(stack));
    } else {
      single.push_back(std::move(stack));
    }
  };
  // Each pass takes one stack and puts back two, so the total grows by one until it reaches the
  // number of free slots or nothing is left to split.
  while (free.size() > single.size() + splittable.size() && !splittable.empty()) {
    std::size_t index = 0;
    if (splittable.size() > 1) {
      index = static_cast<std::size_t>(LOAM_TRY(checked_draw(random, static_cast<std::int64_t>(splittable.size()))));
    }
    LootStack stack = std::move(splittable[index]);
    splittable.erase(splittable.begin() + static_cast<std::ptrdiff_t>(index));
    const std::int32_t count = stack.count;
    const std::int32_t half = count / 2;
    // Takes between 1 and half of the stack: a count of 5 gives off 1 or 2, and a count of 2 or 3
    // gives off 1 without a draw. Neither part is ever empty.
    const std::int32_t split = half <= 1 ? 1 : 1 + LOAM_TRY(checked_draw(random, half));
    LootStack copy = stack;
    copy.count = split;
    stack.count = count - split;
    // The remainder goes first; both calls may draw, so swapping them would change the outcome.
    place(std::move(stack));
    place(std::move(copy));
  }
  // Stacks still waiting to be split join the others before the shuffle, or they would be lost.
  for (LootStack& stack : splittable) single.push_back(std::move(stack));
  LOAM_TRY(shuffle(single, random));
  ChestLootSlots slots(slot_flags.size());
  for (LootStack& stack : single) {
    if (free.empty()) break;  // what does not fit is lost, as the game loses it
    slots[free.back()] = std::move(stack);
    free.pop_back();
  }
  return slots;
}

}  // namespace

Result<void> LootStacks::push(LootStack stack) {
  // The limit holds across all pools of a table, and reaching it fails the whole generation.
  if (stacks.size() >= kMaxStacks) return fail("too many generated stacks");
  stacks.push_back(std::move(stack));
  return {};
}

namespace chest_loot {

Result<ChestLootSlots> generate_from(const ChestLootTable& table, std::span<const std::uint8_t> slot_flags,
                                     LootRandom& random, float luck, LootPrototypeContext& context) {
  if (slot_flags.size() > kMaxContainerSlots) return fail("container is too large");
  // Luck multiplies qualities and bonus rolls, so a value that is not finite is refused before it
  // reaches them.
  if (!std::isfinite(luck) || std::fabs(luck) > kMaxLuck) return fail("invalid player luck");
  // The candidate lists match the table's pools by index, including pools left with no candidates.
  const auto candidates = LOAM_TRY(preflight(table, luck, context));
  LootStacks generated;
  for (std::size_t i = 0; i < table.pools.size(); ++i) {
    LOAM_TRY(roll_pool(table, table.pools[i], candidates[i], luck, random, generated));
  }
  return distribute(std::move(generated.stacks), slot_flags, random);
}

Result<ItemStack> loot_item_prototype(const LootPrototypeRequest& entry, const ItemRegistry& registry) {
  LootItemPrototype prototype = LOAM_TRY(potion_loot_prototype(entry, registry));
  // A prototype without a maximum stack size gets the same error as one that `ItemStack::make`
  // rejects.
  std::optional<ItemStack> stack =
      prototype.max_stack_size
          ? ItemStack::make(std::move(prototype.item_id), 1, *prototype.max_stack_size, std::move(prototype.components))
          : std::nullopt;
  if (!stack) return fail("invalid loot item prototype");
  return std::move(*stack);
}

}  // namespace chest_loot
}  // namespace loam
