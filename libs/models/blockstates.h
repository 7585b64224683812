#pragma once

// The pieces of a blockstate document that choose models for one block state: variants keys, multipart
// conditions, model entries, and the weighted choice made per block position. The walk over a whole
// document belongs to the game data readers, which call these in the document's order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/random.h"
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

// Why the weights of one group cannot be drawn from: each weight read as a signed 32-bit value in
// order, the first fault reported. Out of line and cold: the mesher's every block passes it by.
[[gnu::cold, gnu::noinline]] Error weight_fault(const std::vector<BlockstateVariant>& group);
[[gnu::cold, gnu::noinline]] Error no_selection();

// The group's total weight, or none when `weight_fault` has something to say: a sum without early
// exits, which is all a valid group needs.
inline std::optional<std::int32_t> total_weight(const std::vector<BlockstateVariant>& group) {
  std::int64_t total = 0;
  bool out_of_range = group.empty();
  for (const BlockstateVariant& variant : group) {
    const auto weight = static_cast<std::int32_t>(variant.weight);
    out_of_range |= weight <= 0;
    total += weight;
  }
  if (out_of_range || total > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(total);
}

// The seed of the weighted choice for the block at (x, y, z); the same position always gives the same
// models.
std::int64_t position_seed(std::int32_t x, std::int32_t y, std::int32_t z);

}  // namespace blockstates

namespace blockstates {

// Groups up to this size keep their running sums on the stack during a pick; blockstate documents
// seldom list more than a handful of models in one place.
inline constexpr std::size_t kInlineGroup = 8;

// The chosen index for `draw` below the group's total: the number of prefix sums at or below the
// draw. Counting those needs no branch on the random draw, which would be mispredicted about every
// other block.
inline std::size_t index_of_draw(const std::vector<BlockstateVariant>& group, std::int32_t draw) {
  std::int32_t prefix = 0;
  std::size_t index = 0;
  for (const BlockstateVariant& variant : group) {
    prefix += static_cast<std::int32_t>(variant.weight);
    index += prefix <= draw ? 1 : 0;
  }
  return index;
}

}  // namespace blockstates

// Inline, as the mesher calls it for every block it draws and the call would cost as much as the choice.
inline Result<void> BlockstateModels::pick_weighted(std::int64_t seed, std::vector<std::size_t>& chosen) const {
  chosen.clear();
  Lcg48Random random(static_cast<std::uint64_t>(seed));
  // Every part draws from the same fresh sequence, so equal parts at one position agree.
  const std::uint64_t part_seed = multipart ? static_cast<std::uint64_t>(random.next_long()) : 0;
  for (const std::vector<BlockstateVariant>& group : groups) {
    if (multipart) random.set_seed(part_seed);
    std::size_t index = 0;
    if (group.size() <= blockstates::kInlineGroup) [[likely]] {
      // One walk over the variants gives both the total and the running sums, which the draw is then
      // counted against on the stack. Sums past the group's end are the largest value, above any draw.
      std::array<std::int32_t, blockstates::kInlineGroup> prefixes;
      prefixes.fill(std::numeric_limits<std::int32_t>::max());
      std::int64_t total = 0;
      bool out_of_range = group.empty();
      for (std::size_t i = 0; i < group.size(); ++i) {
        const auto weight = static_cast<std::int32_t>(group[i].weight);
        out_of_range |= weight <= 0;
        total += weight;
        prefixes[i] = static_cast<std::int32_t>(total);
      }
      if (out_of_range || total > std::numeric_limits<std::int32_t>::max()) [[unlikely]]
        return std::unexpected(blockstates::weight_fault(group));
      const std::int32_t draw = random.next_int(static_cast<std::int32_t>(total));
      for (const std::int32_t prefix : prefixes) index += prefix <= draw ? 1 : 0;
    } else {
      const std::optional<std::int32_t> total = blockstates::total_weight(group);
      if (!total) [[unlikely]]
        return std::unexpected(blockstates::weight_fault(group));
      index = blockstates::index_of_draw(group, random.next_int(*total));
    }
    if (index >= group.size()) [[unlikely]]
      return std::unexpected(blockstates::no_selection());
    chosen.push_back(index);
  }
  return {};
}

}  // namespace loam
