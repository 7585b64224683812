#pragma once

// The pieces of a blockstate document that choose models for one block state: variants keys, multipart
// conditions, model entries, and the weighted choice made per block position. The walk over a whole
// document belongs to the game data readers, which call these in the document's order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "resources/resource_id.h"

namespace loam {

// A block state's properties, name → value text.
using StateProperties = std::map<std::string, std::string>;

// Multipart conditions nest through "AND" and "OR"; each level is an object inside an array, so a
// document that the JSON reader's nesting bound admits never comes near this.
inline constexpr std::size_t kMaxConditionNesting = 256;

struct BlockstateVariantKey {
  // True when the state has every listed property with one of its accepted values. Every piece is
  // checked for its "name=value" form before any is matched, so a malformed key fails for all states.
  static Result<bool> matches(std::string_view key, const StateProperties& properties);
};

struct Multipart {
  // Keys in the object's (byte) order; the first false key ends the evaluation.
  static Result<bool> condition_holds(const nlohmann::json& condition, const StateProperties& properties);
};

struct BlockstateVariant {
  ResourceId model;
  std::uint32_t weight = 1;
  std::uint16_t x = 0;  // degrees: 0, 90, 180 or 270
  std::uint16_t y = 0;
  bool uvlock = false;

  static Result<BlockstateVariant> parse(const nlohmann::json& value);

  friend bool operator==(const BlockstateVariant&, const BlockstateVariant&) = default;
};

struct BlockstateEntry {
  // One model object, or a non-empty array of them.
  static Result<std::vector<BlockstateVariant>> parse_models(const nlohmann::json& entry);
};

struct BlockstateModels {
  // Each group is non-empty and in document order: one for a variants document, one per applying part
  // for a multipart document.
  std::vector<std::vector<BlockstateVariant>> groups;
  bool multipart = false;

  // One chosen index per group, in group order, written into `chosen` (cleared first) so that the
  // mesher's per-block choice reuses one buffer and allocates nothing.
  Result<void> pick_weighted(std::int64_t seed, std::vector<std::size_t>& chosen) const;
};

namespace blockstates {

// The seed of the weighted choice for the block at (x, y, z); the same position always gives the same
// models.
std::int64_t position_seed(std::int32_t x, std::int32_t y, std::int32_t z);

}  // namespace blockstates
}  // namespace loam
