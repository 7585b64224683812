/*
 * Works out the table values that are derived from tags: a bit mask of fluids, and the set of
 * blocks that fluids wash away.
 */
#include "session/residency/world_tables.h"

#include <string_view>
#include <utility>

namespace loam {

WorldTables::WorldTables() = default;
WorldTables::~WorldTables() = default;
WorldTables::WorldTables(const WorldTables&) = default;
WorldTables& WorldTables::operator=(const WorldTables&) = default;
WorldTables::WorldTables(WorldTables&&) noexcept = default;
WorldTables& WorldTables::operator=(WorldTables&&) noexcept = default;

namespace world_tables {

// A tag holding water and flowing water gives 2 | 4 = 6; ids outside the list add nothing, and an
// empty tag gives 0.
std::uint8_t farmland_water_mask(const IdTextSet& water_tag) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 5> kBits = {{
      {"voxelmoor:empty", kFarmlandEmpty},
      {"voxelmoor:water", kFarmlandWater},
      {"voxelmoor:flowing_water", kFarmlandFlowingWater},
      {"voxelmoor:lava", kFarmlandLava},
      {"voxelmoor:flowing_lava", kFarmlandFlowingLava},
  }};
  std::uint8_t mask = 0;
  for (const auto& [id, bit] : kBits) {
    if (water_tag.contains(id)) mask = static_cast<std::uint8_t>(mask | bit);
  }
  return mask;
}

void add_fluid_block_tag(WorldTables& tables, Shared<BlockTagSet> tag) {
  const auto washed = tag->tags.find(ResourceId{"voxelmoor", "washed_away_by_fluids"});
  if (washed != tag->tags.end()) {
    tables.washed_away_blocks = Shared<IdTextSet>::make(washed->second);
  } else {
    // Clears the set of an earlier call, so the derived set keeps matching the tag stored below.
    tables.washed_away_blocks.reset();
  }
  // Moved last, since washed points into the set the handle holds.
  tables.fluid_block_tag = std::move(tag);
}

}  // namespace world_tables
}  // namespace loam
