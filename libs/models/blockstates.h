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

// The model groups chosen for one block state, with what the weighted choice needs of them laid out
// once when the record is built: the mesher picks for every block it draws, so each pick only draws
// and counts.
class BlockstateModels {
 public:
  BlockstateModels() = default;
  // Each group should be non-empty and in document order: one for a variants document, one per
  // applying part for a multipart document. A group whose weights cannot be drawn from is kept and
  // reported by the pick that reaches it.
  BlockstateModels(std::vector<std::vector<BlockstateVariant>> groups, bool multipart);

  const std::vector<std::vector<BlockstateVariant>>& groups() const { return groups_; }
  bool multipart() const { return multipart_; }
  // True when every group holds one model of a usable weight: the pick is then all zeros and needs
  // no draw.
  bool single_choices() const;

  // One chosen index per group, in group order, written into `chosen` (cleared first) so that the
  // mesher's per-block choice reuses one buffer and allocates nothing.
  Result<void> pick_weighted(std::int64_t seed, std::vector<std::size_t>& chosen) const;
  // What a pick at any position reports, found without a draw: only a group whose weights cannot be
  // drawn from makes a pick fail, whatever the seed. For a block that draws nothing but must still
  // report a broken pick.
  Result<void> check_drawable() const;

 private:
  // One group's share of `prefixes_`: its running weight sums from `first`, `lanes` of them for its
  // `size` models. A group of two to eight models is padded to four or eight lanes with sums above any
  // draw, so its count is one fixed, branch-free pass; a single model needs no count and has no lanes.
  // `total` is 0 for a group `weight_fault` has something to say about.
  struct GroupDraw {
    std::uint32_t first = 0;
    std::uint32_t lanes = 0;
    std::uint32_t size = 0;
    std::int32_t total = 0;
  };

  std::vector<std::vector<BlockstateVariant>> groups_;
  bool multipart_ = false;
  std::vector<GroupDraw> draws_;
  std::vector<std::int32_t> prefixes_;
};

namespace blockstates {

// Why the weights of one group cannot be drawn from: each weight read as a signed 32-bit value in
// order, the first fault reported. Out of line and cold: the mesher's every block passes it by.
[[gnu::cold, gnu::noinline]] Error weight_fault(const std::vector<BlockstateVariant>& group);
[[gnu::cold, gnu::noinline]] Error no_selection();

// How many of the N running sums are at or below `draw`.
template <std::uint32_t N>
inline std::uint32_t count_at_or_below(const std::int32_t* sums, std::int32_t draw) {
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < N; ++i) count += sums[i] <= draw ? 1u : 0u;
  return count;
}

// The seed of the weighted choice for the block at (x, y, z); the same position always gives the same
// models.
std::int64_t position_seed(std::int32_t x, std::int32_t y, std::int32_t z);

}  // namespace blockstates

// Inline, as the mesher calls it for every block it draws and the call would cost as much as the choice.
inline Result<void> BlockstateModels::pick_weighted(std::int64_t seed, std::vector<std::size_t>& chosen) const {
  chosen.clear();
  Lcg48Random random(static_cast<std::uint64_t>(seed));
  // Every part draws from the same fresh sequence, so equal parts at one position agree.
  const std::uint64_t part_seed = multipart_ ? static_cast<std::uint64_t>(random.next_long()) : 0;
  // Locals, not members: the writes into `chosen` could otherwise alias them and force reloads.
  const bool multipart = multipart_;
  const std::int32_t* const prefixes = prefixes_.data();
  const GroupDraw* const draws = draws_.data();
  const std::size_t count = draws_.size();
  for (std::size_t g = 0; g < count; ++g) {
    const GroupDraw group = draws[g];
    if (multipart) random.set_seed(part_seed);
    if (group.total <= 0) [[unlikely]]
      return std::unexpected(blockstates::weight_fault(groups_[g]));
    const std::int32_t draw = random.next_int(group.total);
    // The chosen index is the number of running sums at or below the draw. Counting them needs no
    // branch on the random draw, which would be mispredicted about every other block; 32-bit counts
    // let the fixed pass run in vector lanes.
    const std::int32_t* sums = prefixes + group.first;
    std::uint32_t index = 0;
    switch (group.lanes) {
      case 0: break;  // a single model
      case 4: index = blockstates::count_at_or_below<4>(sums, draw); break;
      case 8: index = blockstates::count_at_or_below<8>(sums, draw); break;
      default:
        for (std::uint32_t i = 0; i < group.lanes; ++i) index += sums[i] <= draw ? 1u : 0u;
    }
    if (index >= group.size) [[unlikely]]
      return std::unexpected(blockstates::no_selection());
    chosen.push_back(index);
  }
  return {};
}

inline Result<void> BlockstateModels::check_drawable() const {
  for (std::size_t g = 0; g < draws_.size(); ++g)
    if (draws_[g].total <= 0) [[unlikely]]
      return std::unexpected(blockstates::weight_fault(groups_[g]));
  return {};
}

}  // namespace loam
