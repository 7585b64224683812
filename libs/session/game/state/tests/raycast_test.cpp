#include "session/items/raycast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

// One fully generated chunk, build height 0 to 32. Air and both waters collide with nothing; every
// other state lies past the shape table's end and is hit as a full cube.
struct RayWorld {
  testing::WorldFixture fixture{testing::WorldSpec{{0, 0}, {0, 0}, 0, 32}};
  BlockStateId air = fixture.id("voxelmoor:air");
  BlockStateId water = fixture.id(block("voxelmoor:water", {{"level", "0"}}));
  BlockStateId flowing = fixture.id(block("voxelmoor:water", {{"level", "1"}}));
  std::vector<std::optional<CollisionShape>> shapes;
  std::vector<FluidState> fluids;

  RayWorld() {
    shapes.resize(std::max({air, water, flowing}) + 1);
    fluids.resize(shapes.size());
    shapes[air] = shapes[water] = shapes[flowing] = CollisionShape{};
    fluids[water] = FluidState{FluidState::Fluid::Water, true, false, 8};
    fluids[flowing] = FluidState{FluidState::Fluid::Water, false, false, 7};
  }

  SavedBlockView view() const { return SavedBlockView{&fixture.world(), {0, 0, 0}, 0, 32, air, shapes, fluids}; }
  std::optional<SegmentHit> cast(std::array<float, 3> start, std::array<float, 3> direction, float reach = 5.0f) {
    return raycast::target_block(start, direction, reach, view());
  }
};

constexpr std::array<float, 3> kRaycastDown{0.0f, -1.0f, 0.0f};

TEST(Raycast, RefusesDegenerateRays) {
  RayWorld w;
  w.fixture.set({0, 9, 0}, "voxelmoor:stone");
  const std::array<float, 3> start{0.5f, 11.5f, 0.5f};
  ASSERT_TRUE(w.cast(start, kRaycastDown));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(w.cast(start, {0.0f, -3.4e-4f, 0.0f}));  // squared length below the threshold
  EXPECT_FALSE(w.cast(start, {0.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(w.cast(start, kRaycastDown, -1.0f));
  EXPECT_FALSE(w.cast(start, kRaycastDown, inf));
  EXPECT_FALSE(w.cast(start, kRaycastDown, nan));
  EXPECT_FALSE(w.cast(start, kRaycastDown, 0.0f));
  EXPECT_FALSE(w.cast({nan, 11.5f, 0.5f}, kRaycastDown));
}

TEST(Raycast, HitsTheFirstShapeAndReportsTheFace) {
  RayWorld w;
  w.fixture.set({0, 9, 0}, "voxelmoor:stone");
  const std::optional<SegmentHit> hit = w.cast({0.5f, 11.5f, 0.5f}, kRaycastDown);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->block, (IVec3{0, 9, 0}));
  EXPECT_EQ(hit->face, (IVec3{0, 1, 0}));
  EXPECT_DOUBLE_EQ(hit->point[1], 10.0);
  EXPECT_FALSE(w.cast({0.5f, 11.5f, 0.5f}, kRaycastDown, 1.0f));  // out of reach
}

TEST(Raycast, EndsOutsideFullChunksAndTheBuildHeight) {
  RayWorld w;
  w.fixture.set({0, 9, 0}, "voxelmoor:stone");
  // Above the build height the first cell is not there, though stone lies further down.
  EXPECT_FALSE(w.cast({0.5f, 33.5f, 0.5f}, kRaycastDown, 30.0f));
  w.fixture.set_status({0, 0}, std::string("voxelmoor:features"));
  EXPECT_FALSE(w.cast({0.5f, 11.5f, 0.5f}, kRaycastDown));
}

TEST(Raycast, FluidSourcesStopOnlyTheUseRay) {
  RayWorld w;
  w.fixture.set({0, 9, 0}, "voxelmoor:stone");
  w.fixture.set({0, 10, 0}, block("voxelmoor:water", {{"level", "0"}}));
  const std::array<float, 3> start{0.5f, 12.5f, 0.5f};
  const std::optional<SegmentHit> use = raycast::target_block_for_use(start, kRaycastDown, 5.0f, w.view());
  ASSERT_TRUE(use);
  EXPECT_EQ(use->block, (IVec3{0, 10, 0}));
  EXPECT_DOUBLE_EQ(use->point[1], 10.0 + static_cast<double>(raycast::kFluidSourceHeight));
  const std::optional<SegmentHit> plain = w.cast(start, kRaycastDown);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->block, (IVec3{0, 9, 0}));

  // Water standing on the source fills its cell: the hit moves to the top face.
  w.fixture.set({0, 11, 0}, block("voxelmoor:water", {{"level", "1"}}));
  const std::optional<SegmentHit> covered = raycast::target_block_for_use(start, kRaycastDown, 5.0f, w.view());
  ASSERT_TRUE(covered);
  EXPECT_EQ(covered->block, (IVec3{0, 10, 0}));
  EXPECT_DOUBLE_EQ(covered->point[1], 11.0);
}

TEST(Raycast, DiagonalTiesStepZThenYThenX) {
  // Along the diagonal every crossing ties: from (0,0,0) the walk visits (0,0,1), then (0,1,1), then
  // (1,1,1). A cube in a cell the walk passes by is never tested.
  struct Case {
    IVec3 cube;
    bool hit;
  };
  const Case cases[] = {
      {{0, 0, 1}, true},  {{0, 1, 1}, true},  {{0, 1, 0}, false},
      {{1, 0, 0}, false}, {{1, 0, 1}, false}, {{1, 1, 0}, false},
  };
  for (const Case& c : cases) {
    RayWorld w;
    w.fixture.set(c.cube, "voxelmoor:stone");
    const std::optional<SegmentHit> hit = w.cast({0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f}, 1.2f);
    EXPECT_EQ(hit.has_value(), c.hit) << c.cube.x << c.cube.y << c.cube.z;
    if (hit) {
      EXPECT_EQ(hit->block, c.cube);
    }
  }
}

// The game's own look rays meet what the selection box shows: thin blocks without collision are
// targets, air and fluids are not (the use ray still meets a water source), and a block whose outline
// is unknown is hit as a full cube.
TEST(Raycast, TheGamesLookRaysMeetOutlineShapes) {
  constexpr IVec3 kCell{4, 41, 4};
  constexpr IVec3 kFloor{4, 40, 4};
  const struct {
    const char* name;
    BlockState state;
    std::array<double, 2> drop;  // where in the cell (x, z) the ray falls straight down
    IVec3 hit;
    IVec3 use_hit;
  } cases[] = {
      {"lever",
       block("voxelmoor:lever", {{"face", "floor"}, {"facing", "north"}, {"powered", "false"}}),
       {0.5, 0.5},
       kCell,
       kCell},
      {"button",
       block("voxelmoor:stone_button", {{"face", "floor"}, {"facing", "north"}, {"powered", "false"}}),
       {0.5, 0.5},
       kCell,
       kCell},
      {"torch", block("voxelmoor:torch"), {0.5, 0.5}, kCell, kCell},
      {"wall banner", block("voxelmoor:red_wall_banner", {{"facing", "north"}}), {0.5, 0.95}, kCell, kCell},
      {"beside the wall banner", block("voxelmoor:red_wall_banner", {{"facing", "north"}}), {0.5, 0.5}, kFloor, kFloor},
      {"short grass", block("voxelmoor:short_grass"), {0.5, 0.5}, kCell, kCell},
      {"flower without an outline", block("voxelmoor:dandelion"), {0.05, 0.05}, kCell, kCell},
      {"air", block("voxelmoor:air"), {0.5, 0.5}, kFloor, kFloor},
      {"water source", block("voxelmoor:water", {{"level", "0"}}), {0.5, 0.5}, kFloor, kCell},
      {"flowing water", block("voxelmoor:water", {{"level", "3"}}), {0.5, 0.5}, kFloor, kFloor},
      {"bubble column", block("voxelmoor:bubble_column", {{"drag", "true"}}), {0.5, 0.5}, kFloor, kCell},
  };
  for (const auto& c : cases) {
    testing::BlockGameFixture fixture([&](testing::WorldFixture& w) {
      w.set(kFloor, "voxelmoor:stone");
      w.set(kCell, c.state);
    });
    LoadedGame& game = fixture.game();
    const std::array<double, 3> eye{kCell.x + c.drop[0], kCell.y + 3.0, kCell.z + c.drop[1]};
    const RayHit look = target_block(BlockReads(game), eye, kRaycastDown, 5.0);
    const RayHit use = target_block_for_use(BlockReads(game), eye, kRaycastDown, 5.0);
    EXPECT_EQ(look.block, c.hit) << c.name;
    EXPECT_EQ(use.block, c.use_hit) << c.name;
    EXPECT_EQ(look.face, (IVec3{0, 1, 0})) << c.name;
  }
}

}  // namespace
}  // namespace loam
