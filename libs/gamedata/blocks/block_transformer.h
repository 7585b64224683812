#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.h"
#include "gamedata/tags/tags.h"
#include "resources/resource_id.h"
#include "world/block_state.h"

namespace loam {

// What a state provider places. Unsupported providers are kept with their document, so that the run
// time can report them when a transformation reaches one.
struct StateProvider {
  enum class Kind : std::uint8_t { Simple, CopyProperties, Unsupported };
  Kind kind = Kind::Unsupported;
  BlockState state;       // simple: the state; copy properties: the source whose properties carry over
  nlohmann::json source;  // unsupported: the provider as written
};

// A rule condition. `predicates` holds the list of all_of and any_of, and the one negated predicate of not.
struct BlockPredicate {
  enum class Kind : std::uint8_t { MatchingBlocks, MatchingBlockTag, AllOf, AnyOf, Not, Unsupported };
  Kind kind = Kind::Unsupported;
  std::array<std::int32_t, 3> offset{};
  std::vector<std::string> blocks;  // namespace:path
  ResourceId tag;
  std::vector<BlockPredicate> predicates;
};

struct TransformRule {
  BlockPredicate if_true;
  StateProvider then;
};

struct RuleBasedProvider {
  std::vector<TransformRule> rules;
  std::optional<StateProvider> fallback;
};

struct TransformEntry {
  std::variant<RuleBasedProvider, StateProvider> provider;
  std::vector<std::string> disallowed_faces;
  std::uint32_t item_damage_per_use = 0;
  bool update_from_neighbors = true;
  bool unsupported_side_effect = false;
  std::optional<ResourceId> loot;     // the interaction loot table
  bool drop_at_clicked_face = false;  // else the loot drops from the middle
};

// One tool's transformations and the block tags their rules test, expanded once per world.
struct BlockTransformer {
  std::vector<TransformEntry> definitions;  // 1 to 200
  std::map<ResourceId, IdTextSet> block_tags;
};

namespace block_transformer {

inline constexpr std::size_t kMaxEntries = 200;

// The document's entries; `block_tags` stays empty (the loader resolves them).
Result<BlockTransformer> parse(std::string_view text);

}  // namespace block_transformer

namespace state_providers {

Result<StateProvider> parse_provider(const nlohmann::json& value);
// Absent properties take their defaults: "axis" "y" for wood, "moisture" "0" for farmland, "snow"
// "false" for grass blocks, podzol and mycelium.
Result<BlockState> parse_block_state(const nlohmann::json& value);

}  // namespace state_providers

namespace block_predicate {

Result<BlockPredicate> parse(const nlohmann::json& value);
// Inserts every tag that a matching-block-tag predicate inside names.
void collect_tags(const BlockPredicate& predicate, TagIdSet& tags);

}  // namespace block_predicate

namespace transforms {

// The id's namespace:path text.
Result<std::string> effect_key(std::string_view text);

}  // namespace transforms
}  // namespace loam
