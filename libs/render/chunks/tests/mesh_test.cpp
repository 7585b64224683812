/*
 * Checks the section mesher and the dropped-item block mesh by building small inputs, meshing them
 * and reading the flat vertex list that comes back. Both meshers give six vertices per drawn face
 * with the up face first, and the simple mesher follows it with down and the four sides, so the
 * tests reach a face by index or by its shade. Texture positions are checked against two different
 * grids, 8 x 14 tiles for world blocks and 8 x 12 cells for items. An expected size is therefore
 * the number of visible faces times six.
 */
#include "render/chunks/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace loam {
namespace {

using mesh::DroppedItemBlock;
using mesh::Face;

constexpr BlockKind kStone = BlockKind::of(BlockKind::kStone);
constexpr BlockKind kFarmland = BlockKind::of(BlockKind::kFarmland);
constexpr BlockKind kGrass = BlockKind::of(BlockKind::kGrassBlock);

// Later entries are set after earlier ones, so a repeated position would keep the kind listed
// last.
BlockWorld world_with(std::initializer_list<std::pair<IVec3, BlockKind>> blocks) {
  BlockWorld world;
  for (const auto& [pos, kind] : blocks) world.set_block(pos, kind);
  return world;
}

// The vertices of one face: each face is six consecutive vertices.
std::vector<ChunkVertex> faces_with_shade(const std::vector<ChunkVertex>& vertices, float shade) {
  // Shade picks out a single face only for up (1.0) and down (0.55). The sides share shades in
  // pairs, so 0.75 on a full block returns twelve vertices from two faces.
  std::vector<ChunkVertex> out;
  for (const ChunkVertex& v : vertices) {
    if (v.shade == shade) out.push_back(v);
  }
  return out;
}

float max_y(const std::vector<ChunkVertex>& vertices) {
  // The start value lies far below any height used here, and an empty list returns it unchanged.
  float y = -1e30f;
  for (const ChunkVertex& v : vertices) y = std::max(y, v.position[1]);
  return y;
}

TEST(SimpleMesher, FaceCountsAndCulling) {
  struct Case {
    const char* name;
    BlockWorld world;
    std::size_t vertices;
  };
  BlockWorld raw_unknown;
  {
    // A kind the mesher does not know hides its neighbours' faces but draws nothing itself.
    raw_unknown.set_block({0, 0, 0}, kStone);
    raw_unknown.set_block({1, 0, 0}, BlockKind::of(BlockKind::kNone));
  }
  // Two touching stones lose one face each: 12 - 2 = 10 faces, 60 vertices. Stone beside farmland
  // loses only the farmland's side, 11 faces or 66. Stone on farmland loses nothing, since the
  // stone's underside stays as well, giving 12 faces or 72. The pairs at 15/16 and -1/0 show that
  // culling looks into the neighbouring section.
  const Case cases[] = {
      {"one stone", world_with({{{0, 0, 0}, kStone}}), 36},
      {"two stones side by side", world_with({{{0, 0, 0}, kStone}, {{1, 0, 0}, kStone}}), 60},
      {"two stones across a section border", world_with({{{15, 0, 0}, kStone}, {{16, 0, 0}, kStone}}), 60},
      {"stones across a negative border", world_with({{{-1, -1, -1}, kStone}, {{0, -1, -1}, kStone}}), 60},
      {"farmland under air", world_with({{{0, 0, 0}, kFarmland}}), 36},
      {"two farmland side by side", world_with({{{0, 0, 0}, kFarmland}, {{1, 0, 0}, kFarmland}}), 60},
      // The stone keeps its face toward the farmland, the farmland its side toward the stone is hidden.
      {"stone beside farmland", world_with({{{0, 0, 0}, kStone}, {{1, 0, 0}, kFarmland}}), 66},
      // Farmland's top is drawn even under a block.
      {"stone on farmland", world_with({{{0, 0, 0}, kFarmland}, {{0, 1, 0}, kStone}}), 72},
      {"unknown kind", raw_unknown, 30},
      {"no sections", BlockWorld{}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mesh::mesh_section_simple(c.world).size(), c.vertices) << c.name;
  }
}

TEST(SimpleMesher, StoneCubeGeometryShadesAndUvs) {
  const auto v = mesh::mesh_section_simple(world_with({{{3, 4, 5}, kStone}}));
  ASSERT_EQ(v.size(), 36u);
  // One shade per face in mesh order, so i / 6 turns a vertex index into its face: vertices 0 to 5
  // are up, 6 to 11 down, and the rest the four sides.
  const float shades[] = {1.0f, 0.55f, 0.75f, 0.75f, 0.85f, 0.85f};
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i].shade, shades[i / 6]);
    EXPECT_EQ(v[i].tint, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(v[i].light, 0xFFFFFFFFu);
    // Tile 3: column 3, row 0 of the 8 x 14 atlas, inset.
    EXPECT_GE(v[i].uv[0], 3.0f / 8.0f);
    EXPECT_LE(v[i].uv[0], 4.0f / 8.0f);
    EXPECT_LE(v[i].uv[1], 1.0f / 14.0f);
    for (int a = 0; a < 3; ++a) {
      // The block's own coordinate on axis a. Each vertex must lie on one of the two planes
      // bounding the cell, and exact comparison works because such small integers are exact in a
      // float.
      const float lo = static_cast<float>(std::array{3, 4, 5}[static_cast<std::size_t>(a)]);
      EXPECT_TRUE(v[i].position[static_cast<std::size_t>(a)] == lo ||
                  v[i].position[static_cast<std::size_t>(a)] == lo + 1);
    }
  }
  // The up face lies at y + 1, corners 0, 1, 2, 0, 2, 3.
  EXPECT_EQ(v[0].position, (std::array<float, 3>{3, 5, 5}));
  // Vertices 0 and 1 are corners 0 and 1. Vertex 3 starts the second triangle at corner 0 again,
  // and vertex 5 is corner 3.
  EXPECT_EQ(v[1].position, (std::array<float, 3>{3, 5, 6}));
  EXPECT_EQ(v[3].position, v[0].position);
  EXPECT_EQ(v[5].position, (std::array<float, 3>{4, 5, 5}));
}

TEST(SimpleMesher, FarmlandIsLowWithInsetSides) {
  const auto v = mesh::mesh_section_simple(world_with({{{0, 0, 0}, kFarmland}}));
  ASSERT_EQ(v.size(), 36u);
  // 15/16 of a block, one sixteenth short of a full cube.
  EXPECT_FLOAT_EQ(max_y(v), 0.9375f);
  // Sides use tile 2 (column 2, row 0) from 1/224 below its top edge; the top is tile 82.
  for (const ChunkVertex& s : faces_with_shade(v, 0.75f)) {
    // A tile is 1/14 high, so 1/224 is one sixteenth of it: the side skips the same share of its
    // texture as the block lacks in height. The 1e-5 is the inset from the tile edge and the 1e-7
    // allows for rounding.
    EXPECT_GE(s.uv[1], 1e-5f + 1.0f / 224.0f - 1e-7f);
    EXPECT_GE(s.uv[0], 2.0f / 8.0f);
    EXPECT_LE(s.uv[0], 3.0f / 8.0f);
  }
  for (const ChunkVertex& up : faces_with_shade(v, 1.0f)) {
    EXPECT_GE(up.uv[1], 10.0f / 14.0f);  // row 10 of tile 82
    EXPECT_LE(up.uv[1], 11.0f / 14.0f);
  }
  // Moist farmland takes the next tile.
  const auto moist = mesh::mesh_section_simple(world_with({{{0, 0, 0}, BlockKind::of(BlockKind::kFarmland, 7)}}));
  // Tile 83 lies in column 3 of the same row, so its u starts at 3/8 where dry farmland starts at
  // 2/8.
  EXPECT_GE(faces_with_shade(moist, 1.0f)[0].uv[0], 3.0f / 8.0f);
}

TEST(SimpleMesher, RotationIsStablePerPositionAndOppositeOnUpAndDown) {
  const IVec3 p{7, 1, -9};
  const auto a = mesh::mesh_section_simple(world_with({{p, kGrass}}));
  // The far stone adds vertices in another section. The comparison covers the 36 grass vertices at
  // the front of b, so it also relies on the grass section being meshed first.
  const auto b = mesh::mesh_section_simple(world_with({{p, kGrass}, {{40, 1, 40}, kStone}}));
  ASSERT_EQ(a.size(), 36u);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));

  // Find a position with rotation 1 and check the up face turns one way, the down face the other.
  IVec3 q{0, 0, 0};
  while (mesh::texture_rotation(q) != 1) ++q.x;
  const auto turned = mesh::mesh_section_simple(world_with({{q, BlockKind::of(BlockKind::kDirt)}}));
  // Kind 15 does not turn, so at the same position it gives the unrotated corner order to compare
  // with.
  const auto plain = mesh::mesh_section_simple(world_with({{q, BlockKind::of(15)}}));
  // Up face corner k takes entry k + 1 of T1 = (1, 0, 3, 2); down face entry k - 1.
  const auto pair_index = [](const std::vector<ChunkVertex>& v, std::size_t vertex, float u_low) {
    // Names the tile corner a vertex samples: 0 bottom left, 1 top left, 2 top right, 3 bottom
    // right. The limits are half a tile, 1/16 across and 1/28 down, and v is not made relative, so
    // this works only for tiles in row 0.
    const float u = v[vertex].uv[0] - u_low, vv = v[vertex].uv[1];
    const bool left = u < 1.0f / 16.0f, top = vv < 1.0f / 28.0f;
    return left ? (top ? 1 : 0) : (top ? 2 : 3);
  };
  const float dirt_u = 2.0f / 8.0f, bricks_u = 4.0f / 8.0f;
  EXPECT_EQ(pair_index(plain, 0, bricks_u), 1);
  EXPECT_EQ(pair_index(turned, 0, dirt_u), 0);                                 // up corner 0: T1[1]
  // Entry k - 1 for corner 0 is -1, which wraps round to 3.
  EXPECT_EQ(pair_index(turned, 6, dirt_u), 2);                                 // down corner 0: T1[3]
  EXPECT_EQ(pair_index(turned, 12, dirt_u), pair_index(plain, 12, bricks_u));  // sides do not turn
}

TEST(SimpleMesher, StoneTurnsByHalfAndMirrors) {
  IVec3 q{0, 0, 0};
  while (mesh::texture_rotation(q) != 1) ++q.z;
  const auto stone = mesh::mesh_section_simple(world_with({{q, kStone}}));
  const auto bricks = mesh::mesh_section_simple(world_with({{q, BlockKind::of(15)}}));
  // Rotation 1 on stone: no turn (1 & 2 = 0) but mirrored, on every face.
  for (std::size_t i = 0; i < stone.size(); ++i) {
    // Each u is taken relative to its own tile, stone in column 3 and bricks in column 4.
    // Mirroring maps u to 1/8 - u, so a corner at the left edge of one lands at the right edge of
    // the other, while v stays equal.
    const float u_stone = stone[i].uv[0] - 3.0f / 8.0f, u_bricks = bricks[i].uv[0] - 4.0f / 8.0f;
    EXPECT_NEAR(u_stone, 1.0f / 8.0f - u_bricks, 1e-6f) << i;
    EXPECT_FLOAT_EQ(stone[i].uv[1], bricks[i].uv[1]);
  }
}

TEST(SimpleMesher, TopOfTheCoordinateRangeAndLogs) {
  // At this height y + 1 does not fit in the coordinate type, so the lookup above the block has to
  // deal with the end of the range. Losing the up face would give 30 vertices.
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  const auto v = mesh::mesh_section_simple(world_with({{{0, top, 0}, kStone}}));
  EXPECT_EQ(v.size(), 36u);  // the neighbour past the range is air

  // An upright oak log: ends (tile 23) on up and down, bark (22) on the sides; a wood block bark all over.
  const auto tile_of = [](BlockKind kind, Face face) { return *mesh::block_tile(kind, face); };
  const BlockKind oak_y = BlockKind::of(0, 0, 0, 1);
  EXPECT_EQ(tile_of(oak_y, Face::Up), 23u);
  EXPECT_EQ(tile_of(oak_y, Face::East), 22u);
  const BlockKind stripped_birch_x = BlockKind::of(1, 0, 2, 0);
  // This log lies along x, so its end shows on the east face and its bark on top: tiles 33 and 32,
  // one apart like the upright oak's 23 and 22.
  EXPECT_EQ(tile_of(stripped_birch_x, Face::East), 22u + 8 + 2 + 1);
  EXPECT_EQ(tile_of(stripped_birch_x, Face::Up), 22u + 8 + 2);
  EXPECT_EQ(tile_of(BlockKind::of(0, 1, 0, 1), Face::Up), 22u);
  EXPECT_EQ(tile_of(BlockKind::of(BlockKind::kCraftingTable), Face::South), 20u);
  EXPECT_EQ(tile_of(BlockKind::of(BlockKind::kCraftingTable), Face::West), 19u);
  EXPECT_EQ(tile_of(BlockKind::of(BlockKind::kOre, 17), Face::Down), 104u);
  // A kind without a tile gives an empty result. It is tested directly because tile_of
  // dereferences the result without looking.
  EXPECT_FALSE(mesh::block_tile(BlockKind::of(21), Face::Up));
}

TEST(DroppedItemBlockMesh, DirtAtOriginSpansAQuarterBlock) {
  const DroppedItemBlock dirt{"voxelmoor:dirt", {0, 0, 0}, 0};
  // The pointer and count form a span of one item, and no value for the flags means that no item
  // is left out.
  const auto v = mesh::dropped_item_block_mesh({&dirt, 1}, std::nullopt, IVec3{}, 0.0f);
  ASSERT_EQ(v.size(), 36u);
  for (const ChunkVertex& x : v) {
    EXPECT_NEAR(std::abs(x.position[0]), 0.125f, 1e-6f);
    EXPECT_NEAR(std::abs(x.position[2]), 0.125f, 1e-6f);
    // The cube is a quarter block high and floats 0.1 above the item's position. At age 0 the
    // bobbing term is sin(0) = 0, leaving 0.1 for the bottom and 0.35 for the top.
    EXPECT_TRUE(std::abs(x.position[1] - 0.1f) < 1e-6f || std::abs(x.position[1] - 0.35f) < 1e-6f);
    // Cell 2: column 2, row 0 of 8 x 12.
    EXPECT_GT(x.uv[0], 2.0f / 8.0f);
    EXPECT_LT(x.uv[0], 3.0f / 8.0f);
    EXPECT_LT(x.uv[1], 1.0f / 12.0f);
    EXPECT_EQ(x.tint, (std::array<float, 3>{1, 1, 1}));
  }
}

TEST(DroppedItemBlockMesh, CellsTintsHeightsAndSpin) {
  EXPECT_EQ(mesh::item_cell("voxelmoor:no_such_thing", Face::Up), 90u);
  // An item log stands upright, so its end, cell 13, is on top and its bark, cell 12, on the
  // sides. Wood shows bark on top too.
  EXPECT_EQ(mesh::item_cell("voxelmoor:stripped_spruce_log", Face::Up), 6u + 4 + 2 + 1);
  EXPECT_EQ(mesh::item_cell("voxelmoor:stripped_spruce_log", Face::North), 6u + 4 + 2);
  EXPECT_EQ(mesh::item_cell("voxelmoor:oak_wood", Face::Up), 6u);
  EXPECT_EQ(mesh::item_cell("voxelmoor:deepslate_coal_ore", Face::East), 73u);
  EXPECT_EQ(mesh::item_cell("voxelmoor:podzol", Face::Down), 2u);

  const DroppedItemBlock unknown{"voxelmoor:no_such_thing", {0, 0, 0}, 0};
  for (const ChunkVertex& x : mesh::dropped_item_block_mesh({&unknown, 1}, std::nullopt, IVec3{}, 0.0f)) {
    EXPECT_GT(x.uv[0], 2.0f / 8.0f);  // cell 90: column 2, row 11
    EXPECT_GT(x.uv[1], 11.0f / 12.0f);
  }

  const DroppedItemBlock grass{"voxelmoor:grass_block", {0, 0, 0}, 0};
  const auto g = mesh::dropped_item_block_mesh({&grass, 1}, std::nullopt, IVec3{}, 0.0f);
  for (std::size_t i = 0; i < g.size(); ++i) {
    // Only the up face, the first six vertices, carries the grass colour.
    const std::array<float, 3> want = i < 6 ? std::array<float, 3>{0.49f, 0.72f, 0.26f} : std::array<float, 3>{1, 1, 1};
    EXPECT_EQ(g[i].tint, want) << i;
  }

  const DroppedItemBlock farmland{"voxelmoor:farmland", {0, 0, 0}, 0};
  const auto f = mesh::dropped_item_block_mesh({&farmland, 1}, std::nullopt, IVec3{}, 0.0f);
  // A quarter of the farmland block's 0.9375 height, after taking off the 0.1 lift.
  EXPECT_NEAR(max_y(f) - 0.1f, 0.234375f, 1e-6f);

  // Age 20 and frac 0 turn by one radian: corner (0,1,0) of the up face, (-0.125, -0.125) turned.
  const DroppedItemBlock spun{"voxelmoor:stone", {10, 64, -3}, 20};
  // The origin equals the item's position, so the results are offsets from the item and 10, 64 and
  // -3 drop out.
  const auto s = mesh::dropped_item_block_mesh({&spun, 1}, std::nullopt, IVec3{10, 64, -3}, 0.0f);
  const float c = std::cos(1.0f), sn = std::sin(1.0f);
  // The turn is x' = x cos - z sin and z' = x sin + z cos, with x and z both -0.125.
  EXPECT_NEAR(s[0].position[0], -0.125f * c + 0.125f * sn, 1e-6f);
  EXPECT_NEAR(s[0].position[2], -0.125f * sn - 0.125f * c, 1e-6f);
  // The top of the cube at 0.25, the 0.1 lift, and a bob of sin(20 / 10) x 0.1, about 0.091, which
  // makes roughly 0.441.
  EXPECT_NEAR(s[0].position[1], 0.25f + std::sin(2.0f) * 0.1f + 0.1f, 1e-6f);
}

TEST(DroppedItemBlockMesh, ItemsWithModelsAreSkipped) {
  const DroppedItemBlock items[] = {{"voxelmoor:dirt", {0, 0, 0}, 0}, {"voxelmoor:sand", {2, 0, 0}, 5}};
  // Flags match items by index: true leaves out the dirt and keeps the sand.
  const bool some[] = {true, false};
  const bool all[] = {true, true};
  const auto v = mesh::dropped_item_block_mesh(items, std::span<const bool>(some), IVec3{}, 0.0f);
  ASSERT_EQ(v.size(), 36u);
  // The sand sits at x = 2 and its corners reach at most about 0.18 from there at any turn, while
  // the dirt's stay near 0. A first vertex beyond 1.5 therefore belongs to the sand.
  EXPECT_GT(v[0].position[0], 1.5f);
  EXPECT_TRUE(mesh::dropped_item_block_mesh(items, std::span<const bool>(all), IVec3{}, 0.0f).empty());
}

}  // namespace
}  // namespace loam
