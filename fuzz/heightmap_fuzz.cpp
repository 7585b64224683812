#include <array>
#include <bit>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "persistence/heightmap.h"
#include "persistence/nbt.h"
#include "testing/nbt_builder.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

// The input is a chunk document in NBT, its "Heightmaps" decoded for the height ranges of the game's
// dimensions and for bounds a decode refuses. The columns a decode gives, packed again as a chunk saves
// them, decode to the same columns: nothing is lost or made up between the saved longs and the columns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 6> kBounds = {
      {{-64, 320}, {0, 256}, {0, 128}, {0, 16}, {loam::kMinDimensionY, loam::kMaxDimensionY}, {0, 8}}};
  static constexpr std::array<std::string_view, loam::kHeightmapKinds> kNames = {"MOTION_BLOCKING", "WORLD_SURFACE",
                                                                                 "OCEAN_FLOOR"};
  loam::fuzz::begin_input();
  auto root = loam::nbt::read_root(loam::fuzz::bytes(data, size));
  if (!root) return 0;
  loam::fuzz::reached_reader();
  for (const auto& [min_y, max_y] : kBounds) {
    const auto maps = loam::heightmap::decode(root->tag, min_y, max_y);
    if (!maps) continue;
    const auto bits = static_cast<unsigned>(std::bit_width(static_cast<std::uint32_t>(max_y - min_y)));
    loam::testing::Compound saved;
    for (std::size_t kind = 0; kind < loam::kHeightmapKinds; ++kind) {
      const auto& column = maps->columns[kind];
      if (!column) continue;
      (void)maps->top_y(static_cast<loam::HeightmapKind>(kind), 15, 15);
      saved.put(kNames[kind], loam::testing::long_array(loam::testing::pack_indices(*column, bits)));
    }
    const loam::NbtTag chunk = loam::testing::Compound{{"Heightmaps", saved.build()}};
    const auto again = loam::heightmap::decode(chunk, min_y, max_y);
    if (!again || again->columns != maps->columns) std::abort();
  }
  return 0;
}
