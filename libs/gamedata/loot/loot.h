#pragma once

// Block and block-interaction loot tables: the lenient reader, which keeps what it does not know as
// unsupported parts, their evaluation against a tool and a context, and the tests that tell in advance
// whether a table can be rolled.

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

namespace loot {

inline constexpr std::size_t kMaxListLength = 128;
inline constexpr std::uint32_t kMaxRolls = 64;
// Entries and conditions nest at depths 0 to 31.
inline constexpr std::uint32_t kMaxEntryDepth = 31;
inline constexpr std::uint32_t kMaxConditionDepth = 31;
// Predicate files may name predicate files; without a bound a small pack makes one table read an
// exponential number of files.
inline constexpr std::size_t kMaxPredicateReads = 4096;
inline constexpr std::uint32_t kMaxConstantCount = 1024;
// More rounds than this would stall the tick on one drop.
inline constexpr std::int32_t kMaxBinomialRounds = 65536;

inline constexpr std::string_view kNeedsRandom = "random loot requires a random source";
inline constexpr std::string_view kNegativeLevel = "loot enchantment level is negative";

}  // namespace loot

// What the reader of one table document carries between its conditions: the predicate files being read
// (a file naming itself is a cycle) and how many have been read so far.
struct PredicateReferences {
  std::set<ResourceId> open;
  std::size_t reads = 0;
};

struct ToolEnchantment {
  ResourceId id;
  std::int32_t level = 0;
};

// The tool a roll is made with.
struct ToolContext {
  std::optional<std::string> item;  // canonical id text
  std::uint32_t count = 0;
  std::vector<ToolEnchantment> enchantments;  // in the tool's order
};

struct LootBlockState {
  std::string name;
  std::map<std::string, std::string> properties;
};

struct LootContext {
  std::optional<LootBlockState> block_state;
  std::optional<bool> entity;  // none: the caller cannot tell
  bool component_copy = false;
};

struct EnchantmentPredicate {
  std::optional<std::set<ResourceId>> enchantments;
  std::optional<std::uint32_t> min_level;
  std::optional<std::uint32_t> max_level;
};

struct ToolPredicate {
  std::optional<std::vector<ResourceId>> items;
  std::optional<std::uint32_t> count_min;
  std::optional<std::uint32_t> count_max;
  std::vector<EnchantmentPredicate> enchantments;
  // Set when the predicate uses something the reader does not evaluate.
  std::optional<std::string> unsupported_field;

  // An absent value gives the empty predicate.
  static Result<ToolPredicate> parse(const nlohmann::json* value, const GameResources& resources);
  bool matches(const ToolContext& tool) const;
};

struct LootCondition {
  enum class Kind : std::uint8_t {
    survives_explosion,
    entity_properties,
    match_block,
    match_tool,
    all_of,
    any_of,
    inverted,
    random_chance,
    table_bonus,
    unsupported,
  };

  Kind kind = Kind::survives_explosion;
  std::vector<ResourceId> blocks;            // match_block
  std::map<std::string, std::string> state;  // match_block
  ToolPredicate tool_predicate;              // match_tool
  std::vector<LootCondition> terms;          // all_of, any_of; inverted holds its one term here
  float chance = 0;                          // random_chance
  ResourceId enchantment;                    // table_bonus
  std::vector<float> chances;                // table_bonus
  std::string text;                          // unsupported

  static Result<LootCondition> parse(const nlohmann::json& value, const GameResources& resources,
                                     PredicateReferences& in_progress, std::uint32_t depth);

  Result<bool> test(const ToolContext& tool, RandomSource* random, const LootContext& context) const;
  bool is_supported(bool contexts_available) const;
  bool supported_for_interaction() const;
};

struct ComponentFilter {
  std::optional<std::set<ResourceId>> include;  // none: every component
  std::optional<std::set<ResourceId>> exclude;

  static Result<ComponentFilter> parse(const nlohmann::json& value);
  bool allows(const ResourceId& component_id) const;

  friend bool operator==(const ComponentFilter&, const ComponentFilter&) = default;
};

// One drop of a roll.
struct LootDrop {
  ResourceId item;
  std::uint32_t count = 1;
  bool copy_custom_name = false;
  std::vector<ComponentFilter> filters;  // in order of application

  friend bool operator==(const LootDrop&, const LootDrop&) = default;
};

struct LootModifier {
  enum class Kind : std::uint8_t {
    set_count,
    set_count_uniform,
    ore_drops,
    uniform_bonus_count,
    binomial_with_bonus_count,
    explosion_decay,
    copy_custom_name,
    copy_components,
    unsupported,
  };

  std::optional<LootCondition> condition;
  Kind kind = Kind::explosion_decay;
  std::uint32_t count = 0;  // set_count
  std::int32_t min = 0;     // set_count_uniform
  std::int32_t max = 0;     // set_count_uniform
  bool add = false;         // set_count, set_count_uniform
  ResourceId enchantment;   // the bonus kinds
  std::int32_t bonus_multiplier = 0;
  std::int32_t extra = 0;
  float probability = 0;
  ComponentFilter filter;  // copy_components
  std::string text;        // unsupported

  // An absent value gives an empty list; a value other than an array is a list of one.
  static Result<std::vector<LootModifier>> parse_list(const nlohmann::json* value, const GameResources& resources,
                                                      PredicateReferences& in_progress);

  Result<void> apply(LootDrop& drop, const ToolContext& tool, RandomSource* random, const LootContext& context) const;
  // Without conditions or draws, for listing what a table can give.
  Result<void> apply_fixed(LootDrop& drop) const;
  // Its condition can be tested with contexts available, it is known, and it copies components only
  // where that is allowed.
  bool is_supported(bool copy_allowed) const;
  bool fits_tool(const std::vector<ToolEnchantment>& enchantments) const;
  bool fits_tool_for_interaction(const std::vector<ToolEnchantment>& enchantments) const;
};

// An entry chosen for one roll: its item (none for an empty entry), weight and the modifier lists to
// apply, innermost first. It refers into the table it came from.
struct LootCandidate {
  const ResourceId* item = nullptr;
  std::uint32_t weight = 0;
  std::vector<const std::vector<LootModifier>*> chain;
};

struct LootEntry {
  enum class Kind : std::uint8_t { item, empty, alternatives, unsupported };

  Kind kind = Kind::empty;
  ResourceId name;                  // item
  std::vector<LootEntry> children;  // alternatives
  std::string text;                 // unsupported: the type as written
  std::optional<LootCondition> condition;
  std::uint32_t weight = 1;
  std::vector<LootModifier> modifiers;

  static Result<LootEntry> parse(const nlohmann::json& value, const GameResources& resources,
                                 PredicateReferences& in_progress, std::uint32_t depth);

  Result<std::optional<LootCandidate>> expand(const ToolContext& tool, RandomSource* random,
                                              const LootContext& context) const;
  Result<std::vector<LootDrop>> direct_drops() const;
  bool is_supported(bool copy_allowed) const;
  bool supported_for_interaction(const ToolContext& tool) const;
  std::uint32_t max_weight() const;
};

struct LootPool {
  std::vector<LootEntry> entries;
  std::vector<LootModifier> modifiers;
  std::optional<LootCondition> condition;
  std::uint32_t rolls = 0;

  // The largest weights of the entries sum within the signed 32-bit range, so no roll overflows.
  bool weights_fit() const;
};

struct LootTable {
  std::vector<LootPool> pools;
  std::vector<LootModifier> modifiers;
  std::optional<ResourceId> random_sequence;

  // `expected_type` is the context a "type" must name when present ("voxelmoor:block" or
  // "voxelmoor:block_interact").
  static Result<LootTable> parse(const nlohmann::json& value, const GameResources& resources,
                                 std::string_view expected_type);

  // `random` may be null; a roll that needs a draw then fails.
  Result<std::vector<LootDrop>> roll(const ToolContext& tool, RandomSource* random, const LootContext& context) const;
};

}  // namespace loam
