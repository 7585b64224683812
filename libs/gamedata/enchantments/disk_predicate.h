#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"

namespace loam {

// Which blocks of a replace-disk effect's disk may change. A copy shares the identifier sets, which can
// be large, and copies the rest.
struct DiskPredicate {
  enum class Kind : std::uint8_t { AllOf, AnyOf, Not, MatchingBlocks, MatchingFluids, Unobstructed };

  static constexpr std::uint32_t kMaxDepth = 32;
  static constexpr std::size_t kMaxTerms = 256;

  Kind kind = Kind::Unobstructed;
  IVec3 offset;                      // from the block being tested
  Shared<IdTextSet> ids;             // matching blocks (also from a block tag) and matching fluids
  std::vector<DiskPredicate> terms;  // all_of, any_of; not holds its one term
};

namespace disk_predicate {

Result<DiskPredicate> parse(const GameResources& resources, const nlohmann::json& value, std::uint32_t depth);
// `offset` is the member, or null when it is absent.
Result<IVec3> parse_offset(const nlohmann::json* offset);

}  // namespace disk_predicate
}  // namespace loam
