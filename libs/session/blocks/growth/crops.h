#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "core/random.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/rule_records.h"
#include "world/block_state.h"
#include "world/block_traits.h"

namespace loam {

// The crop a seed item plants.
std::optional<CropKind> crop_of_seed(std::string_view item_id);
std::string_view crop_block_name(CropKind kind);
std::uint8_t crop_max_age_of(CropKind kind);
// A well-formed crop state: one of the four crops with exactly a canonical "age" up to its maximum.
std::optional<CropInfo> crop_kind_and_age(const BlockState& state);
// The moisture of a well-formed farmland state.
std::optional<std::uint8_t> farmland_moisture(const BlockState& state, const BlockTraits& traits);

namespace crop {

// Where a crop grows, for its growth speed.
struct GrowthContext {
  BlockReads reads;
  IVec3 position;  // relative to the world origin
  std::string_view name;
};

struct GrowthRoll {
  bool decided = false;
  std::uint8_t age = 0;
};

// One random tick of a crop; undecided while light or soil cannot be read.
// The growth speed of the crop named `crop_name` at `relative` from the soil below it and the crops
// beside it; none while the soil, the neighbours or the tags cannot be read.
std::optional<float> growth_speed(const BlockReads& reads, const IVec3& relative, std::string_view crop_name);

GrowthRoll growth_roll(CropKind kind, std::uint8_t age, bool light_known, std::uint8_t light_level,
                       const GrowthContext& context, Lcg48Random& random);

}  // namespace crop
}  // namespace loam
