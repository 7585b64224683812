#pragma once

#include <cstdint>
#include <string_view>

#include "testing/world_fixture.h"
#include "world/loaded.h"

// What the light engine's tests share: the block states they build with and their test worlds.
namespace loam::light_test {

inline const BlockState kStone = testing::block("voxelmoor:stone");
inline const BlockState kAir = testing::block("voxelmoor:air");
inline const BlockState kGlass = testing::block("voxelmoor:glass");
inline const BlockState kBottomSlab =
    testing::block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}});
inline const BlockState kTopSlab = testing::block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}});

// Glow lichen on no face but, perhaps, the one below.
inline BlockState glow_lichen(std::string_view down = "false") {
  return testing::block("voxelmoor:glow_lichen", {{"down", down},
                                                  {"up", "false"},
                                                  {"north", "false"},
                                                  {"south", "false"},
                                                  {"west", "false"},
                                                  {"east", "false"},
                                                  {"waterlogged", "false"}});
}

// Chunks min_chunk to max_chunk with build height [min_y, max_y) and margin sections.
inline testing::WorldSpec world_spec(ChunkPos min_chunk, ChunkPos max_chunk, std::int32_t min_y, std::int32_t max_y) {
  testing::WorldSpec spec;
  spec.min_chunk = min_chunk;
  spec.max_chunk = max_chunk;
  spec.min_y = min_y;
  spec.max_y = max_y;
  return spec;
}

// 3 x 3 chunks, build height [0, 64), flat stone ground up to y 10 and the sky light that goes with it.
inline testing::WorldFixture flat_ground(bool margin_sections = true) {
  testing::WorldSpec spec = world_spec({-1, -1}, {1, 1}, 0, 64);
  spec.margin_sections = margin_sections;
  testing::WorldFixture f(spec);
  f.fill({-16, 0, -16}, {31, 10, 31}, kStone).sky_lit_from(11);
  return f;
}

// True when `after` holds every chunk of `before` by the same handle: nothing was written.
inline bool untouched(const LoadedWorld& before, const LoadedWorld& after) {
  if (before.chunks.size() != after.chunks.size()) return false;
  for (const auto& [pos, chunk] : before.chunks) {
    const auto it = after.chunks.find(pos);
    if (it == after.chunks.end() || !Shared<Chunk>::same(chunk, it->second)) return false;
  }
  return true;
}

}  // namespace loam::light_test
