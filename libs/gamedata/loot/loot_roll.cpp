// Rolling block loot tables, the fixed listing of their drops and the support tests. Every draw is made
// exactly where the game makes it, so that the world's random streams stay in step.

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "gamedata/loot/loot.h"

namespace loam {

namespace {

// The limits for drop counts and for weights or bounds. kMaxI32 is held in 64 bits so that sums
// and differences compared with it are computed without 32-bit overflow.
constexpr std::uint32_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kMaxI32 = std::numeric_limits<std::int32_t>::max();

// Clamps in both directions instead of wrapping: 2 plus -3 gives 0, and a sum above kMaxCount
// gives kMaxCount.
std::uint32_t saturating_add(std::uint32_t a, std::int64_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum < 0) return 0;
  return sum > kMaxCount ? kMaxCount : static_cast<std::uint32_t>(sum);
}

// The random source is optional until a draw is needed. A table whose conditions and modifiers
// draw nothing can be rolled with a null source, and one that does draw fails here instead of
// dereferencing null.
Result<RandomSource*> require(RandomSource* random) {
  if (!random) return fail(std::string(loot::kNeedsRandom));
  return random;
}

Result<std::int32_t> bounded(RandomSource* random, std::int32_t bound) {
  RandomSource* source = LOAM_TRY(require(random));
  const std::optional<std::int32_t> value = source->next_bounded(bound);
  if (!value) return fail("loot random source does not support bounded integers");
  return *value;
}

// Linear search in which the first match wins if an id occurs twice. The pointer refers into the
// given vector and lasts only as long as its elements stay in place.
const ToolEnchantment* find_enchantment(const std::vector<ToolEnchantment>& enchantments, const ResourceId& id) {
  for (const ToolEnchantment& enchantment : enchantments) {
    if (enchantment.id == id) return &enchantment;
  }
  return nullptr;
}

// The level of the first enchantment with that id, 0 without one.
Result<std::int32_t> level_of(const ToolContext& tool, const ResourceId& id) {
  const ToolEnchantment* found = find_enchantment(tool.enchantments, id);
  if (!found) return 0;
  if (found->level < 0) return fail(std::string(loot::kNegativeLevel));
  return found->level;
}

// max - min + 1 must stay a positive signed 32-bit bound.
bool uniform_range_fits(std::int32_t min, std::int32_t max) {
  return min >= max || static_cast<std::int64_t>(max) - min < kMaxI32;
}

// Adds in 64 bits so the sum can be checked before it is narrowed. A negative result is allowed
// through: level 0 with extra -1 gives -1, which apply treats as no rounds.
Result<std::int32_t> binomial_rounds(std::int32_t level, std::int32_t extra) {
  const std::int64_t rounds = static_cast<std::int64_t>(level) + extra;
  // Nothing overflows at the bound: it caps the draws one roll may make.
  if (rounds > loot::kMaxBinomialRounds)
    return fail(fmt::format("binomial bonus has more than {} rounds", loot::kMaxBinomialRounds));
  if (rounds < std::numeric_limits<std::int32_t>::min()) return fail("binomial bonus level overflow");
  return static_cast<std::int32_t>(rounds);
}

}  // namespace

// Each part of the predicate that is set must hold, and a part left unset accepts every tool. A
// tool without an item fails as soon as an item list is present, even an empty one.
bool ToolPredicate::matches(const ToolContext& tool) const {
  if (items) {
    if (!tool.item) return false;
    bool found = false;
    for (const ResourceId& item : *items) found = found || item.to_string() == *tool.item;
    if (!found) return false;
  }
  if (count_min && tool.count < *count_min) return false;
  if (count_max && tool.count > *count_max) return false;
  if (!enchantments.empty() && tool.enchantments.empty()) return false;
  for (const EnchantmentPredicate& predicate : enchantments) {
    bool met = false;
    // One single enchantment must satisfy the id set and both level limits together; an id match
    // on one and a level match on another do not combine. The same enchantment may still satisfy
    // several predicates.
    for (const ToolEnchantment& enchantment : tool.enchantments) {
      if (predicate.enchantments && !predicate.enchantments->contains(enchantment.id)) continue;
      if (predicate.min_level && enchantment.level < static_cast<std::int64_t>(*predicate.min_level)) continue;
      if (predicate.max_level && enchantment.level > static_cast<std::int64_t>(*predicate.max_level)) continue;
      met = true;
      break;
    }
    if (!met) return false;
  }
  return true;
}

// Evaluates the condition tree and draws only where a tested term needs it. Missing context, a
// missing random source and unsupported parts are errors, not false, because inverted would
// otherwise turn them into a pass.
Result<bool> LootCondition::test(const ToolContext& tool, RandomSource* random, const LootContext& context) const {
  switch (kind) {
    case Kind::survives_explosion: return true;
    case Kind::entity_properties:
      if (!context.entity) return fail("loot entity context is unavailable");
      return *context.entity;
    case Kind::match_block: {
      if (!context.block_state) return fail("loot block state is unavailable");
      const ResourceId name = LOAM_TRY(ResourceId::parse(context.block_state->name));
      if (std::ranges::find(blocks, name) == blocks.end()) return false;
      // Only the listed properties are compared. A listed property that the block lacks counts as
      // a mismatch, and extra properties on the block are ignored.
      for (const auto& [property, wanted] : state) {
        auto found = context.block_state->properties.find(property);
        if (found == context.block_state->properties.end() || found->second != wanted) return false;
      }
      return true;
    }
    case Kind::match_tool:
      if (tool_predicate.unsupported_field)
        return fail("unsupported tool predicate: " + *tool_predicate.unsupported_field);
      return tool_predicate.matches(tool);
    case Kind::all_of:
      // Terms run in order and stop at the first false, as any_of stops at the first true. Later
      // terms then make no draws, so reordering terms or testing them all would shift the random
      // stream.
      for (const LootCondition& term : terms) {
        if (!LOAM_TRY(term.test(tool, random, context))) return false;
      }
      return true;
    case Kind::any_of:
      for (const LootCondition& term : terms) {
        if (LOAM_TRY(term.test(tool, random, context))) return true;
      }
      return false;
    case Kind::inverted: return !LOAM_TRY(terms.front().test(tool, random, context));
    case Kind::random_chance: {
      RandomSource* source = LOAM_TRY(require(random));
      return chance > source->next_float();
    }
    case Kind::table_bonus: {
      const std::int32_t level = LOAM_TRY(level_of(tool, enchantment));
      // Levels past the end of the list use its last chance: with four chances, level 7 reads
      // index 3. The list must hold at least one value, since size minus one is unsigned.
      const std::size_t index = std::min(static_cast<std::size_t>(level), chances.size() - 1);
      RandomSource* source = LOAM_TRY(require(random));
      // The draw happens whatever the chance, so that later draws stay in step.
      return chances[index] > source->next_float();
    }
    case Kind::unsupported: return fail("unsupported loot condition: " + text);
  }
  return false;
}

// Changes one drop in place. The modifier's own condition is tested first, and when it is false
// the modifier makes no draws of its own.
Result<void> LootModifier::apply(LootDrop& drop, const ToolContext& tool, RandomSource* random,
                                 const LootContext& context) const {
  if (condition && !LOAM_TRY(condition->test(tool, random, context))) return {};
  switch (kind) {
    case Kind::set_count: drop.count = add ? saturating_add(drop.count, count) : count; return {};
    case Kind::set_count_uniform: {
      std::int32_t value = min;
      // With min 2 and max 5 the bound is 4, so a draw of 0 to 3 gives 2 to 5. When min is not
      // below max, min is used and no draw is made.
      if (min < max) {
        if (!uniform_range_fits(min, max)) return fail("invalid uniform loot count");
        value = min + LOAM_TRY(bounded(random, max - min + 1));
      }
      // Values below 1 become 0 before they are set or added, so in add mode a negative value
      // leaves the count alone instead of reducing it.
      if (value < 1) value = 0;
      drop.count = add ? saturating_add(drop.count, value) : static_cast<std::uint32_t>(value);
      return {};
    }
    case Kind::ore_drops: {
      const std::int32_t level = LOAM_TRY(level_of(tool, enchantment));
      // Without the enchantment the count stays as it is and nothing is drawn.
      if (level == 0) return {};
      if (level > kMaxI32 - 2) return fail("fortune level overflow");
      // At level 3 the bound is 5 and draws 0 to 4 multiply the count by 1, 1, 2, 3 and 4. The
      // check above keeps level + 2 within 32 bits.
      const std::int32_t drawn = LOAM_TRY(bounded(random, level + 2));
      const std::uint64_t product =
          static_cast<std::uint64_t>(drop.count) * static_cast<std::uint64_t>(drawn >= 2 ? drawn : 1);
      drop.count = product > kMaxCount ? kMaxCount : static_cast<std::uint32_t>(product);
      return {};
    }
    case Kind::uniform_bonus_count: {
      const std::int32_t level = LOAM_TRY(level_of(tool, enchantment));
      const std::int64_t product = static_cast<std::int64_t>(level) * bonus_multiplier;
      if (product >= kMaxI32 || product < std::numeric_limits<std::int32_t>::min())
        return fail("invalid uniform bonus");
      // The draw is made even at level 0, where the bound is 1 and only 0 can be added. Level 2
      // with multiplier 1 has bound 3 and adds 0 to 2.
      const std::int32_t drawn = LOAM_TRY(bounded(random, static_cast<std::int32_t>(product) + 1));
      drop.count = saturating_add(drop.count, drawn);
      return {};
    }
    case Kind::binomial_with_bonus_count: {
      const std::int32_t level = LOAM_TRY(level_of(tool, enchantment));
      const std::int32_t rounds = LOAM_TRY(binomial_rounds(level, extra));
      if (rounds < 1) return {};
      RandomSource* source = LOAM_TRY(require(random));
      // One float is drawn per round whether or not it succeeds. Level 3 with extra 2 makes five
      // draws and adds between 0 and 5.
      for (std::int32_t round = 0; round < rounds; ++round) {
        if (probability > source->next_float()) {
          if (drop.count == kMaxCount) return fail("binomial loot count overflow");
          ++drop.count;
        }
      }
      return {};
    }
    case Kind::explosion_decay: return {};
    case Kind::copy_custom_name: drop.copy_custom_name = true; return {};
    case Kind::copy_components:
      if (!context.component_copy) return fail("block entity component copy context is unavailable");
      drop.filters.push_back(filter);
      return {};
    case Kind::unsupported: return fail("unsupported loot modifier: " + text);
  }
  return {};
}

// The counterpart of apply for listing drops without a tool, a context or a random source.
// Conditions are not tested and counts are left unchanged; only the copy markers are recorded, and
// an unsupported modifier or an unusable range still fails.
Result<void> LootModifier::apply_fixed(LootDrop& drop) const {
  switch (kind) {
    case Kind::set_count_uniform:
      if (!uniform_range_fits(min, max)) return fail("invalid uniform loot count");
      return {};
    case Kind::copy_custom_name: drop.copy_custom_name = true; return {};
    case Kind::copy_components: drop.filters.push_back(filter); return {};
    case Kind::unsupported: return fail("unsupported loot modifier: " + text);
    default: return {};
  }
}

bool LootModifier::is_supported(bool copy_allowed) const {
  if (condition && !condition->is_supported(true)) return false;
  return kind != Kind::unsupported && (kind != Kind::copy_components || copy_allowed);
}

// Adds up the largest weight each entry can contribute. Within this limit, the running total in
// LootTable::roll cannot overflow, whichever conditions pass.
bool LootPool::weights_fit() const {
  std::int64_t total = 0;
  for (const LootEntry& entry : entries) total += entry.max_weight();
  return total <= kMaxI32;
}

// Checks ahead of a roll, without drawing, whether the tool's levels give apply a usable bound. An
// enchantment that is absent counts as level 0.
bool LootModifier::fits_tool(const std::vector<ToolEnchantment>& enchantments) const {
  const ToolEnchantment* held = find_enchantment(enchantments, enchantment);
  switch (kind) {
    case Kind::set_count_uniform: return uniform_range_fits(min, max);
    // The unsigned cast turns a negative level into a huge number, so one comparison refuses both
    // negative levels and those where level + 2 would overflow.
    case Kind::ore_drops: return !held || static_cast<std::uint32_t>(held->level) < 2147483646u;
    case Kind::uniform_bonus_count: {
      const std::int64_t level = held ? held->level : 0;
      if (level < 0) return false;
      const std::int64_t bound = level * bonus_multiplier + 1;
      return bound > 0 && bound <= kMaxI32;
    }
    case Kind::binomial_with_bonus_count: {
      const std::int32_t level = held ? held->level : 0;
      return level >= 0 && binomial_rounds(level, extra).has_value();
    }
    default: return true;
  }
}

bool LootModifier::fits_tool_for_interaction(const std::vector<ToolEnchantment>& enchantments) const {
  if (condition && !condition->supported_for_interaction()) return false;
  if (kind == Kind::copy_custom_name || kind == Kind::copy_components || kind == Kind::unsupported) return false;
  return fits_tool(enchantments);
}

// Tells in advance whether test can handle this tree. Compound kinds require every term to be
// supported, even those that short-circuiting might skip, since which ones run depends on the
// roll.
bool LootCondition::is_supported(bool contexts_available) const {
  switch (kind) {
    case Kind::inverted: return terms.front().is_supported(contexts_available);
    case Kind::survives_explosion:
    case Kind::random_chance:
    case Kind::table_bonus: return true;
    case Kind::entity_properties:
    case Kind::match_block: return contexts_available;
    case Kind::match_tool: return !tool_predicate.unsupported_field;
    case Kind::all_of:
    case Kind::any_of:
      return std::ranges::all_of(terms,
                                 [&](const LootCondition& term) { return term.is_supported(contexts_available); });
    case Kind::unsupported: return false;
  }
  return false;
}

// Stricter than is_supported at every depth: entity_properties is refused while match_block is
// accepted. The true passed in the default case has no effect on the kinds that reach it.
bool LootCondition::supported_for_interaction() const {
  switch (kind) {
    case Kind::inverted: return terms.front().supported_for_interaction();
    case Kind::entity_properties: return false;
    case Kind::match_block: return true;
    case Kind::all_of:
    case Kind::any_of:
      return std::ranges::all_of(terms, [](const LootCondition& term) { return term.supported_for_interaction(); });
    default: return is_supported(true);
  }
}

// Resolves an entry to at most one candidate for a single roll. No value means the entry does not
// compete, which differs from an empty entry: that one competes with its weight and yields
// nothing. The candidate points into this table, so the table must outlive it.
Result<std::optional<LootCandidate>> LootEntry::expand(const ToolContext& tool, RandomSource* random,
                                                       const LootContext& context) const {
  if (condition && !LOAM_TRY(condition->test(tool, random, context))) return std::nullopt;
  LootCandidate candidate;
  switch (kind) {
    case Kind::item: candidate.item = &name; [[fallthrough]];
    case Kind::empty:
      candidate.weight = weight;
      if (!modifiers.empty()) candidate.chain.push_back(&modifiers);
      return candidate;
    case Kind::alternatives:
      for (const LootEntry& child : children) {
        std::optional<LootCandidate> chosen = LOAM_TRY(child.expand(tool, random, context));
        if (!chosen) continue;
        // The child's modifiers are already in the chain, so the order runs from the innermost
        // entry outwards. The first child that expands wins, and later children are not tested.
        if (!modifiers.empty()) chosen->chain.push_back(&modifiers);
        return chosen;
      }
      return std::nullopt;
    case Kind::unsupported: return fail("unsupported loot entry: " + text);
  }
  return std::nullopt;
}

// Lists the drops of every alternative, not just the first that would match, and tests no
// conditions.
Result<std::vector<LootDrop>> LootEntry::direct_drops() const {
  std::vector<LootDrop> drops;
  // A roll skips entries of weight 0, so they list nothing. An alternatives entry is exempt
  // because its own weight is not used, only that of the chosen child.
  if (weight == 0 && kind != Kind::alternatives) return drops;
  switch (kind) {
    case Kind::item: drops.push_back(LootDrop{.item = name}); break;
    case Kind::empty: break;
    case Kind::alternatives:
      for (const LootEntry& child : children) {
        std::vector<LootDrop> more = LOAM_TRY(child.direct_drops());
        drops.insert(drops.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
      }
      break;
    case Kind::unsupported: return fail("unsupported loot entry: " + text);
  }
  // Drops from children have already been through the children's modifiers, which gives the same
  // inner-to-outer order as in expand.
  for (LootDrop& drop : drops) {
    for (const LootModifier& modifier : modifiers) LOAM_TRY(modifier.apply_fixed(drop));
  }
  return drops;
}

bool LootEntry::is_supported(bool copy_allowed) const {
  if (condition && !condition->is_supported(true)) return false;
  if (!std::ranges::all_of(modifiers, [&](const LootModifier& m) { return m.is_supported(copy_allowed); })) {
    return false;
  }
  if (kind == Kind::unsupported) return false;
  return std::ranges::all_of(children, [&](const LootEntry& child) { return child.is_supported(copy_allowed); });
}

bool LootEntry::supported_for_interaction(const ToolContext& tool) const {
  if (condition && !condition->supported_for_interaction()) return false;
  for (const LootModifier& modifier : modifiers) {
    if (!modifier.fits_tool_for_interaction(tool.enchantments)) return false;
  }
  if (kind == Kind::unsupported) return false;
  return std::ranges::all_of(children, [&](const LootEntry& child) { return child.supported_for_interaction(tool); });
}

// An alternatives entry yields one child at most, so its bound is the largest child weight and not
// their sum; without children it is 0.
std::uint32_t LootEntry::max_weight() const {
  if (kind != Kind::alternatives) return weight;
  std::uint32_t largest = 0;
  for (const LootEntry& child : children) largest = std::max(largest, child.max_weight());
  return largest;
}

// Runs the pools in order and returns drops in the order they were rolled. An error discards the
// drops gathered so far, but draws already made have still advanced the random source.
Result<std::vector<LootDrop>> LootTable::roll(const ToolContext& tool, RandomSource* random,
                                              const LootContext& context) const {
  std::vector<LootDrop> drops;
  std::vector<LootCandidate> candidates;
  for (const LootPool& pool : pools) {
    if (pool.condition && !LOAM_TRY(pool.condition->test(tool, random, context))) continue;
    for (std::uint32_t roll = 0; roll < pool.rolls; ++roll) {
      candidates.clear();
      std::int64_t total = 0;
      // Entries are expanded again for every roll, so their conditions may draw each time, before
      // the weighted choice is made.
      for (const LootEntry& entry : pool.entries) {
        std::optional<LootCandidate> candidate = LOAM_TRY(entry.expand(tool, random, context));
        if (!candidate || candidate->weight == 0) continue;
        if (candidate->weight > kMaxI32) return fail("loot weight too large");
        total += candidate->weight;
        if (total > kMaxI32) return fail("loot weight overflow");
        candidates.push_back(std::move(*candidate));
      }
      if (candidates.empty()) continue;
      const LootCandidate* chosen = &candidates.front();
      // A sole candidate is taken without a draw; adding one here would shift all later draws.
      if (candidates.size() > 1) {
        std::int64_t k = LOAM_TRY(bounded(random, static_cast<std::int32_t>(total)));
        if (k < 0 || k >= total) return fail("loot random source returned an invalid value");
        chosen = nullptr;
        // Subtracts weights until k turns negative. With weights 3 and 1 the total is 4: k from 0
        // to 2 picks the first candidate, and k = 3 picks the second.
        for (const LootCandidate& candidate : candidates) {
          k -= candidate.weight;
          if (k < 0) {
            chosen = &candidate;
            break;
          }
        }
        if (!chosen) return fail("loot selection exceeded its weights");
      }
      // An empty entry ends this roll before any modifier runs, so pool and table modifiers make
      // no draws for it.
      if (!chosen->item) continue;
      LootDrop drop{.item = *chosen->item};
      // Modifiers run from the entry's chain to the pool and then the table. The order affects
      // both the count and the draws: setting 2 and then adding 1 gives 3, while the reverse gives
      // 2.
      for (const std::vector<LootModifier>* list : chosen->chain) {
        for (const LootModifier& modifier : *list) LOAM_TRY(modifier.apply(drop, tool, random, context));
      }
      for (const LootModifier& modifier : pool.modifiers) LOAM_TRY(modifier.apply(drop, tool, random, context));
      for (const LootModifier& modifier : modifiers) LOAM_TRY(modifier.apply(drop, tool, random, context));
      // The zero check waits until all modifiers have run, because a later one may raise the count
      // again.
      if (drop.count != 0) drops.push_back(std::move(drop));
    }
  }
  return drops;
}

}  // namespace loam
