#include "render/world/terrain_cache.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/result_text.h"

namespace loam {
namespace {

TranslucentQuad quad_at(std::array<float, 3> centre, float tag) {
  TranslucentQuad quad;
  quad.centre = centre;
  for (ChunkVertex& v : quad.vertices) v.shade = tag;
  return quad;
}

WorldMesh mesh_of(std::map<ChunkPos, std::vector<TranslucentQuad>> chunks) {
  WorldMesh mesh;
  for (auto& [pos, quads] : chunks) {
    ChunkMesh chunk{make_shared_value<std::vector<ChunkVertex>>(),
                    make_shared_value<std::vector<TranslucentQuad>>(std::move(quads)),
                    make_shared_value<std::vector<ChestEntry>>(), make_shared_value<std::vector<BannerEntry>>()};
    mesh.meshes.emplace(pos, Shared<ChunkMesh>::make(std::move(chunk)));
  }
  return mesh;
}

TEST(TerrainCache, BufferGrowth) {
  // 110 vertices: 4400 bytes in an 8192-byte buffer.
  EXPECT_EQ(terrain_cache::grown_capacity(110 * terrain_cache::kVertexBytes, 1u << 28), 8192u);
  EXPECT_EQ(terrain_cache::grown_capacity(4096, 1u << 28), 4096u);
  EXPECT_EQ(terrain_cache::grown_capacity(5000, 6000), 6000u);
  EXPECT_EQ(terrain_cache::grown_capacity((std::uint64_t{1} << 63) + 1, 1u << 20), 1u << 20);
}

TEST(TerrainCache, OrderCheckNeedsStrictlyDecreasingDistances) {
  const std::array<float, 3> eye{0, 0, 0};
  const std::vector<std::array<float, 3>> ordered{{5, 0, 0}, {0, 3, 0}, {0, 0, 1}};
  EXPECT_TRUE(terrain_cache::back_to_front(ordered, eye));
  EXPECT_FALSE(terrain_cache::back_to_front(ordered, {5, 0, 0}));
  // Two quads at one distance never count as ordered, so every eye move re-sorts them.
  const std::vector<std::array<float, 3>> tied{{2, 0, 0}, {-2, 0, 0}};
  EXPECT_FALSE(terrain_cache::back_to_front(tied, eye));
  EXPECT_FALSE(terrain_cache::back_to_front(tied, {0, 1, 0}));
  EXPECT_TRUE(terrain_cache::back_to_front(std::vector<std::array<float, 3>>{}, eye));
  // NaN sorts above every number in the total order.
  const float nan = std::nanf("");
  EXPECT_TRUE(terrain_cache::back_to_front(std::vector<std::array<float, 3>>{{nan, 0, 0}, {1e30f, 0, 0}}, eye));
}

TEST(TerrainCache, RebuildSortsStablyBackToFront) {
  const WorldMesh mesh = mesh_of({{{0, 0}, {quad_at({1, 0, 0}, 1), quad_at({9, 0, 0}, 2)}},
                                  {{1, 0}, {quad_at({-1, 0, 0}, 3), quad_at({20, 0, 0}, 4)}}});
  const auto order = terrain_cache::sort_translucent(mesh, {0, 0, 0}, 1u << 20);
  ASSERT_TRUE(order) << order.error().to_string();
  EXPECT_EQ(order->vertex_count, 24u);
  ASSERT_EQ(order->vertices.size(), 24u);
  std::vector<float> tags;
  for (std::size_t i = 0; i < 24; i += 6) tags.push_back(order->vertices[i].shade);
  // Quads 1 and 3 tie: the earlier chunk's stays first.
  EXPECT_EQ(tags, (std::vector<float>{4, 2, 1, 3}));
  EXPECT_EQ(order->centres.front(), (std::array<float, 3>{20, 0, 0}));

  const auto empty = terrain_cache::sort_translucent(mesh_of({{{0, 0}, {}}}), {0, 0, 0}, 1u << 20);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->vertex_count, 0u);
  EXPECT_TRUE(empty->vertices.empty());

  EXPECT_EQ(testing::error_of(terrain_cache::sort_translucent(mesh, {0, 0, 0}, 24 * 40 - 1)),
            "translucent terrain buffer exceeds GPU limits");
}

}  // namespace
}  // namespace loam
