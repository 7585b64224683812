/*
 * Checks block relighting in two ways: against a second, plain computation on random worlds, and
 * on small hand-built scenes whose levels can be counted step by step. In the random test the
 * world is copied first, model_relight derives the expected levels from that copy, and the run
 * then writes its own levels into the fixture for comparison. The copy must come before the run,
 * because the model reads stored light at the border of the region. Other tests cover refused
 * runs, the dark shortcut, margin sections and the helpers that turn a block change into a
 * request.
 */
#include "world/light_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

#include "light_test_util.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using namespace light_test;
using testing::block;
using testing::WorldFixture;
using testing::WorldSpec;

const BlockState kTorch = block("voxelmoor:torch");
const BlockState kGlowstone = block("voxelmoor:glowstone");
const BlockState kStairs =
    block("voxelmoor:stone_stairs",
          {{"facing", "north"}, {"half", "bottom"}, {"shape", "straight"}, {"waterlogged", "false"}});

// A 3x3-chunk world, build height [0, 64), with margin sections holding light only.
WorldSpec small_world() { return world_spec({-1, -1}, {1, 1}, 0, 64); }

// Must describe the same heights as small_world, since the model and the runs both judge y by it.
// The dereference needs bounds that make accepts.
const LightHeightRange kRange = *LightHeightRange::make(0, 64);

// ---- An independent model: plain relaxation to a fixpoint over the requests' diamonds ----

struct ModelCell {
  LightProperties properties;
  std::uint8_t level = 0;
};

// The loss is at least 1 even for opacity 0, so level 15 enters air as 14. Working in int lets 2 -
// 3 become -1 before the clamp to 0.
std::uint8_t model_pass(std::uint8_t level, std::uint8_t opacity) {
  const int loss = std::max<int>(1, opacity);
  return static_cast<std::uint8_t>(std::max(0, level - loss));
}

// Light is stopped between a and its neighbour b in direction d when the two touching faces
// together cover the whole square. The touching face of b is d ^ 1, which relies on opposite
// directions being numbered in pairs. One uncovered bit in one row is enough to let light through.
bool model_blocked(const LightProperties& a, const LightProperties& b, std::size_t d) {
  if (!a.has_occlusion && !b.has_occlusion) return false;
  for (std::size_t row = 0; row < 16; ++row) {
    if ((a.faces[d][row] | b.faces[d ^ 1][row]) != 0xFFFF) return false;
  }
  return true;
}

// Cells above or below the build height get default properties, so light crosses them like air.
// Within it the chunk must exist, because the looked-up id is used straight away.
LightProperties model_properties(const LoadedWorld& world, IVec3 p) {
  if (p.y < kRange.min_y || p.y >= kRange.max_y) return LightProperties{};
  const BlockStateId id = *world.block_state_at(p.x, p.y, p.z);
  return light::light_properties(*world.state(id), world.traits(id));
}

// The levels the region should end with, by relaxing every cell against its neighbours until nothing
// moves; cells outside the region keep their stored level and only feed the region. The cells sit in
// a dense grid over the 3x3 chunks and their margin band.
std::map<IVec3, std::uint8_t> model_relight(const LoadedWorld& world, const std::vector<BlockLightRequest>& requests) {
  constexpr int kLow = -16, kSide = 48, kBottom = -16, kHeight = 96;
  // x and z run from -16 to 31 and y from -16 to 79, so (0, 0, 0) maps to (16 * 48 + 16) * 96 + 16
  // = 75280. The formula holds only inside these bounds: diamonds must stay one cell clear of the
  // edge, as the neighbours of their outermost cells are indexed too.
  const auto grid_index = [&](IVec3 p) {
    return static_cast<std::size_t>(((p.x - kLow) * kSide + (p.z - kLow)) * kHeight + (p.y - kBottom));
  };
  std::vector<int> slot(static_cast<std::size_t>(kSide) * kSide * kHeight, -1);
  std::vector<IVec3> positions;
  std::vector<ModelCell> cells;
  for (const BlockLightRequest& r : requests) {
    for (int dx = -r.radius; dx <= r.radius; ++dx) {
      for (int dy = -r.radius; dy <= r.radius; ++dy) {
        for (int dz = -r.radius; dz <= r.radius; ++dz) {
          if (std::abs(dx) + std::abs(dy) + std::abs(dz) > r.radius) continue;
          const IVec3 p{r.x + dx, r.y + dy, r.z + dz};
          int& s = slot[grid_index(p)];
          // Where diamonds overlap, an earlier request has already added the cell; a second entry
          // would carry a separate level.
          if (s >= 0) continue;
          s = static_cast<int>(cells.size());
          const LightProperties props = model_properties(world, p);
          positions.push_back(p);
          // Starts from emission and not from stored light, so a stale level with no source behind
          // it disappears.
          cells.push_back(ModelCell{props, props.emission});
        }
      }
    }
  }
  // What each cell's six neighbours are: a region cell, or a fixed border level and properties.
  struct Link {
    int inside = -1;
    LightProperties properties;
    std::uint8_t level = 0;
  };
  // Links are built after all diamonds are placed; any earlier, a neighbour added by a later
  // request would still look like border.
  std::vector<std::array<Link, 6>> links(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (std::size_t d = 0; d < 6; ++d) {
      const IVec3 n{positions[i].x + kLightSteps[d][0], positions[i].y + kLightSteps[d][1],
                    positions[i].z + kLightSteps[d][2]};
      Link& link = links[i][d];
      link.inside = slot[grid_index(n)];
      if (link.inside < 0) {
        link.properties = model_properties(world, n);
        link.level = world.light_at(n.x, n.y, n.z, 0).value_or(0);
      }
    }
  }
  // Sweeps until a whole pass changes nothing. It ends because levels only rise and an arriving
  // level is either 0 or below its source, so no cell can exceed the brightest emission or border
  // level. Updating in place affects the number of sweeps, not the result.
  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      ModelCell& cell = cells[i];
      for (std::size_t d = 0; d < 6; ++d) {
        const Link& link = links[i][d];
        const LightProperties& neighbour = link.inside >= 0 ? cells[link.inside].properties : link.properties;
        const std::uint8_t source = link.inside >= 0 ? cells[link.inside].level : link.level;
        if (model_blocked(cell.properties, neighbour, d)) continue;
        const std::uint8_t arriving = model_pass(source, cell.properties.opacity);
        if (arriving > cell.level) {
          cell.level = arriving;
          moved = true;
        }
      }
    }
  }
  std::map<IVec3, std::uint8_t> levels;
  for (std::size_t i = 0; i < cells.size(); ++i) levels[positions[i]] = cells[i].level;
  return levels;
}

// A random layout over the 3x3 chunks with random stored light, so that stale levels inside the
// region and the levels at its border both matter.
void random_layout(WorldFixture& f, std::mt19937& rng) {
  const BlockState palette[] = {kStone, kGlass, kBottomSlab, kTopSlab, kStairs, kTorch, kGlowstone};
  std::uniform_int_distribution<int> pick(0, 19);
  std::uniform_int_distribution<int> level(0, 15);
  for (int x = -8; x < 24; ++x) {
    for (int z = -8; z < 24; ++z) {
      for (int y = 8; y < 40; ++y) {
        const int k = pick(rng);
        // 7 of 20 draws place a block. A drawn 5 or 6 needs a second draw below 4 to stay a light
        // and otherwise becomes stone: 5 then 3 gives a torch, 5 then 4 gives stone. That leaves
        // lights in about 2 % of the cells.
        if (k < 7) f.set({x, y, z}, palette[k == 5 || k == 6 ? (pick(rng) < 4 ? k : 0) : k]);
        if (pick(rng) < 3) f.set_block_light({x, y, z}, static_cast<std::uint8_t>(level(rng)));
      }
    }
  }
}

TEST(BlockLight, MatchesAFixpointRelaxationOnRandomLayouts) {
  std::mt19937 rng(12345);
  for (int layout = 0; layout < 50; ++layout) {
    WorldFixture f(small_world());
    random_layout(f, rng);
    // With radius 14 the diamonds span at most -12 to 27 in x and z and 0 to 48 in y, which keeps
    // them and their neighbours inside the three chunks and the model's grid.
    std::uniform_int_distribution<int> coord(2, 13), height(14, 34), radius(0, 14), count(1, 3);
    std::vector<BlockLightRequest> requests;
    for (int i = count(rng); i > 0; --i) {
      requests.push_back({coord(rng), height(rng), coord(rng), false, static_cast<std::uint8_t>(radius(rng))});
    }
    const LoadedWorld before = f.world();
    const auto expected = model_relight(before, requests);
    const auto changed = block_light::relight_in_range(f.world(), requests, kRange);
    ASSERT_TRUE(changed) << "layout " << layout;
    std::set<ChunkPos> expected_chunks;
    for (const auto& [p, level] : expected) {
      ASSERT_EQ(f.block_light(p), level) << "layout " << layout << " at " << p.x << " " << p.y << " " << p.z;
      // A chunk is expected only when some level in it differs from before; recomputing the same
      // value must not report it.
      if (before.light_at(p.x, p.y, p.z, 0) != level) expected_chunks.insert(chunk_of(p));
    }
    EXPECT_EQ(*changed, expected_chunks) << "layout " << layout;
  }
}

// The centres are 17 + 0 + 17 = 34 steps apart and each diamond reaches 14, so the two runs share
// no cells and their order cannot matter.
TEST(BlockLight, FarApartRequestsEqualTwoSingleRuns) {
  WorldFixture f(small_world());
  f.fill({-16, 0, -16}, {31, 20, 31}, kStone).fill({-16, 21, -16}, {31, 40, 31}, kAir);
  f.set({-1, 21, -1}, kTorch).set({16, 21, 16}, kGlowstone);
  const std::vector<BlockLightRequest> both = {{-1, 21, -1, false, 14}, {16, 21, 16, false, 14}};
  // Copied before f is relit, so both fixtures start from the same world.
  WorldFixture g = f;
  const auto together = block_light::relight_in_range(f.world(), both, kRange);
  ASSERT_TRUE(together);
  auto first = block_light::relight_in_range(g.world(), std::span(both).first(1), kRange);
  auto second = block_light::relight_in_range(g.world(), std::span(both).last(1), kRange);
  ASSERT_TRUE(first && second);
  first->merge(*second);
  EXPECT_EQ(*together, *first);
  for (int x = -16; x < 32; ++x) {
    for (int z = -16; z < 32; ++z) {
      for (int y = 15; y < 40; ++y) ASSERT_EQ(f.block_light({x, y, z}), g.block_light({x, y, z})) << x << y << z;
    }
  }
  EXPECT_EQ(f.block_light({-1, 21, -1}), 14);
  EXPECT_EQ(f.block_light({-1, 22, -1}), 13);
  EXPECT_EQ(f.block_light({16, 21, 14}), 13);
}

// From x = 14 a radius of 14 reaches x = 28 and so needs chunk {1, 0}, which each variant makes
// unusable in a different way.
TEST(BlockLight, UnusableChunksFailTheRunAndWriteNothing) {
  for (int variant = 0; variant < 3; ++variant) {
    WorldFixture f(small_world());
    f.set({14, 20, 5}, kTorch);
    if (variant == 0) f.set_status({1, 0}, "voxelmoor:features");
    if (variant == 1) f.set_light_on({1, 0}, false);
    if (variant == 2) f.remove_chunk({1, 0});
    const LoadedWorld before = f.world();
    const std::vector<BlockLightRequest> one = {{14, 20, 5, false, 14}};
    EXPECT_FALSE(block_light::relight_in_range(f.world(), one, kRange)) << variant;
    // The second diamond spans -3 to 3 and does not need the unusable chunk, yet the batch fails
    // as a whole.
    const std::vector<BlockLightRequest> two = {{14, 20, 5, false, 14}, {0, 20, 0, false, 3}};
    EXPECT_FALSE(block_light::relight_in_range(f.world(), two, kRange)) << variant;
    EXPECT_TRUE(untouched(before, f.world())) << variant;
  }
}

TEST(BlockLight, RequestsOutsideTheBuildHeightFailBeforeReading) {
  WorldFixture f(small_world());
  const std::vector<BlockLightRequest> top = {{0, 64, 0, false, 0}};
  EXPECT_FALSE(block_light::relight_in_range(f.world(), top, kRange));
  const std::vector<BlockLightRequest> below = {{0, 10, 0, false, 1}, {0, -1, 0, false, 0}};
  EXPECT_FALSE(block_light::relight_in_range(f.world(), below, kRange));
  // 14 is the largest radius accepted: level 15 has fallen to 1 after 14 steps and would be 0 at
  // the next.
  const std::vector<BlockLightRequest> too_wide = {{0, 10, 0, false, 15}};
  EXPECT_FALSE(block_light::relight_in_range(f.world(), too_wide, kRange));
  // An empty list succeeds with an empty set, which is a different answer from the empty optional
  // of a failed run.
  EXPECT_EQ(block_light::relight_in_range(f.world(), {}, kRange), block_light::ChunkSet{});
}

TEST(BlockLight, DarkShortcutSkipsUnlitPlaces) {
  WorldFixture f(small_world());
  f.fill({-16, 0, -16}, {31, 63, 31}, kStone);
  const LoadedWorld before = f.world();
  // With the fourth field true, the run may be skipped when nothing around the centre is lit.
  // Skipping counts as success with no changed chunks.
  const std::vector<BlockLightRequest> dark = {{0, 20, 0, true, 14}};
  EXPECT_EQ(block_light::relight_in_range(f.world(), dark, kRange), block_light::ChunkSet{});
  EXPECT_TRUE(untouched(before, f.world()));

  // A lit neighbour makes the run happen.
  f.set_block_light({0, 21, 0}, 3);
  EXPECT_TRUE(block_light::light_nearby(f.world(), {0, 20, 0}, kRange));
  // No block here emits, so the stored 3 is recomputed to 0 and its chunk is reported.
  EXPECT_EQ(block_light::relight_in_range(f.world(), dark, kRange), (block_light::ChunkSet{ChunkPos{0, 0}}));
  EXPECT_EQ(f.block_light({0, 21, 0}), 0);

  // A neighbour in a missing chunk: the full run happens and fails on it.
  WorldFixture edge(small_world());
  edge.remove_chunk({-1, 0});
  const std::vector<BlockLightRequest> at_edge = {{0, 20, 0, true, 0}};
  EXPECT_FALSE(block_light::relight_in_range(edge.world(), at_edge, kRange));
}

TEST(BlockLight, RadiusZeroRecomputesOneCell) {
  WorldFixture f(small_world());
  f.fill({-16, 0, -16}, {31, 63, 31}, kStone);
  f.set({4, 20, 4}, block("voxelmoor:water", {{"level", "0"}}));
  f.set({5, 20, 4}, kAir).set_block_light({5, 20, 4}, 9);  // open: 9 - 1 = 8
  f.set_block_light({4, 21, 4}, 12);                       // stone, but levels pass from any neighbour
  // The slab closes only the upper half of its +X face, so 15 passes and arrives as 14, beating
  // the 8 from the air side and the 12 - 1 = 11 from above.
  f.set({3, 20, 4}, kTopSlab).set_block_light({3, 20, 4}, 15);
  const std::vector<BlockLightRequest> one = {{4, 20, 4, false, 0}};
  ASSERT_TRUE(block_light::relight_in_range(f.world(), one, kRange));
  EXPECT_EQ(f.block_light({4, 20, 4}), 14);
  // This cell is outside the region, so it keeps 9 although 14 - 1 = 13 could now reach it.
  EXPECT_EQ(f.block_light({5, 20, 4}), 9);
}

TEST(BlockLight, MarginSectionAboveIsCreatedHoldingOnlyBlockLight) {
  WorldSpec spec = small_world();
  spec.margin_sections = false;
  WorldFixture f(spec);
  f.set({2, 63, 2}, kGlowstone);
  const std::vector<BlockLightRequest> one = {{2, 63, 2, false, 14}};
  ASSERT_TRUE(block_light::relight_in_range(f.world(), one, kRange));
  // One step above the glowstone gives 15 - 1 = 14, and seven steps give 15 - 7 = 8.
  EXPECT_EQ(f.block_light({2, 64, 2}), 14);
  EXPECT_EQ(f.block_light({2, 70, 2}), 8);
  const Section& margin = *f.world().chunks.at({0, 0})->sections.at(4);
  EXPECT_FALSE(margin.states || margin.biomes || margin.sky_light);
  EXPECT_TRUE(margin.block_light);
  // Without a range nothing may be read outside the sections holding blocks.
  WorldFixture g(spec);
  g.set({2, 63, 2}, kGlowstone);
  EXPECT_FALSE(block_light::relight(g.world(), one));
}

TEST(BlockLight, HalfFacesCloseOnlyWhenTheyCoverEveryRow) {
  // A one-block tunnel through stone along x: torch, slab, slab, air.
  for (const auto& [second, expected] : {std::pair{kTopSlab, 0}, std::pair{kBottomSlab, 12}}) {
    WorldFixture f(small_world());
    f.fill({-16, 0, -16}, {31, 63, 31}, kStone);
    f.set({0, 20, 0}, kTorch).set({1, 20, 0}, kBottomSlab).set({2, 20, 0}, second).set({3, 20, 0}, kAir);
    const std::vector<BlockLightRequest> one = {{0, 20, 0, false, 14}};
    ASSERT_TRUE(block_light::relight_in_range(f.world(), one, kRange));
    EXPECT_EQ(f.block_light({1, 20, 0}), 13);
    EXPECT_EQ(f.block_light({2, 20, 0}), expected);
    EXPECT_EQ(f.block_light({3, 20, 0}), std::max(0, expected - 1));
  }
}

TEST(BlockLight, LevelRuleCountsOnlyTheReceivingCell) {
  EXPECT_EQ(pass_level(15, 0), 14);
  EXPECT_EQ(pass_level(15, 1), 14);
  EXPECT_EQ(pass_level(15, 3), 12);
  EXPECT_EQ(pass_level(15, 15), 0);
  EXPECT_EQ(pass_level(2, 3), 0);
  EXPECT_EQ(pass_level(0, 0), 0);
}

// A copy of the world must not see light written later. The random test and the untouched checks
// rely on this, as they compare against such copies.
TEST(BlockLight, SnapshotsKeepTheirLight) {
  WorldFixture f(small_world());
  f.set({0, 20, 0}, kTorch);
  const LoadedWorld snapshot = f.world();
  const std::vector<BlockLightRequest> one = {{0, 20, 0, false, 14}};
  ASSERT_TRUE(block_light::relight_in_range(f.world(), one, kRange));
  EXPECT_EQ(f.block_light({0, 20, 0}), 14);
  EXPECT_EQ(snapshot.light_at(0, 20, 0, 0), 0);
}

TEST(BlockLightChangeKind, Table) {
  const BlockState lit = block("voxelmoor:redstone_lamp", {{"lit", "true"}});
  const BlockState unlit = block("voxelmoor:redstone_lamp", {{"lit", "false"}});
  const BlockState water = block("voxelmoor:water", {{"level", "0"}});
  const BlockState plain_lichen = glow_lichen();
  struct Row {
    const BlockState* old_state;
    BlockState new_state;
    std::optional<BlockLightChange> expected;
  };
  // The number is how far the change can matter: removing a torch needs 13, because its 14 has
  // fallen to 1 after 13 steps, and a lamp of 15 needs 14. The flag is true where neither state
  // gives off light, and false with a light source or no old state. Two slabs of equal opacity
  // still count as a change because their faces differ.
  const std::vector<Row> rows = {
      {nullptr, kStone, BlockLightChange{false, 14}},
      {&kAir, kStone, BlockLightChange{true, 14}},
      {&kBottomSlab, kTopSlab, BlockLightChange{true, 14}},
      {&kAir, water, std::nullopt},  // effective opacity 1 on both sides
      {&kAir, plain_lichen, std::nullopt},
      {&kTorch, kAir, BlockLightChange{false, 13}},
      {&unlit, lit, BlockLightChange{false, 14}},
      {&kAir, block("voxelmoor:nonsense"), BlockLightChange{true, 14}},  // an unknown shape: opaque, dark
      {&kGlowstone, kGlowstone, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(
        block_light::change_kind(row.old_state, row.old_state ? block_traits::classify(*row.old_state) : BlockTraits{},
                                 row.new_state, block_traits::classify(row.new_state)),
        row.expected)
        << row.new_state.name;
  }
  // Merging keeps the larger radius, and keeps the flag only if both requests have it.
  EXPECT_EQ(block_light::merge_request({true, 3}, {false, 14}), (BlockLightChange{false, 14}));
  EXPECT_EQ(block_light::merge_request({true, 3}, {true, 2}), (BlockLightChange{true, 3}));
}

// An accepted range also records margins 16 blocks further out: -64 - 16 = -80 and 320 + 16 = 336.
// Rejected are empty or reversed ranges, bounds that are not multiples of 16 such as 321, and
// ranges whose margin would pass -2048 or 2048.
TEST(LightHeightRange, MakeValidates) {
  EXPECT_EQ(LightHeightRange::make(-64, 320), (LightHeightRange{-64, 320, -80, 336}));
  EXPECT_EQ(LightHeightRange::make(-2032, 2032), (LightHeightRange{-2032, 2032, -2048, 2048}));
  EXPECT_FALSE(LightHeightRange::make(0, 0));
  EXPECT_FALSE(LightHeightRange::make(-64, 321));
  EXPECT_FALSE(LightHeightRange::make(-2048, 0));
  EXPECT_FALSE(LightHeightRange::make(0, 2048));
  EXPECT_FALSE(LightHeightRange::make(64, 0));
}

}  // namespace
}  // namespace loam
