#include "session/game/player/client_queries.h"

#include <gtest/gtest.h>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"

namespace loam {
namespace {

using testing::block;
using testing::chunks_around_origin;
using testing::game_over;
using testing::placement_at;
using testing::WorldFixture;

using Point = std::array<double, 3>;

// The game plays away from the world's origin, so a query that forgot to turn world positions into
// the game's frame would look at the wrong cells.
TEST(ClientQueries, SubmersionOfTheCameraAtWorldPositions) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.set({0, 10, 0}, block("voxelmoor:water", {{"level", "0"}}));
  fixture.set({3, 10, 0}, block("voxelmoor:lava", {{"level", "2"}}));
  fixture.set({5, 10, 0}, "voxelmoor:powder_snow");
  const LoadedGame game = game_over(fixture, placement_at(0.5f, 64.0f, 0.5f), {16, 0, -32});

  struct Case {
    const char* name;
    Point eye;
    Point probe;  // one corner of the near rectangle; the others sit at the eye
    SubmersionKind expected;
  };
  const Point air{0.5, 12.5, 0.5};
  for (const Case& c : {Case{"air", air, air, SubmersionKind::None},
                        Case{"eye in water", {0.5, 10.2, 0.5}, {0.5, 10.2, 0.5}, SubmersionKind::Water},
                        Case{"corner in lava", air, {3.5, 10.2, 0.5}, SubmersionKind::Lava},
                        Case{"corner in powder snow", air, {5.5, 10.5, 0.5}, SubmersionKind::PowderSnow}}) {
    std::array<Point, 5> probes{};
    probes.fill(c.eye);
    probes[3] = c.probe;
    EXPECT_EQ(client_queries::camera_submersion(BlockReads(game), c.eye, probes), c.expected) << c.name;
  }
}

// The crouching eye of the client copy (1.27 above its feet at y 2) looks north along the bottom
// half of a slab; the standing player's eye would pass above it.
TEST(LookTarget, RayFromTheEyeOfTheClientCopyAlongTheView) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  game.player.placement = PlayerPlacement{1.5f, 2.0f, 3.5f, 0.0f, 0.0f, 0.0f, Pose::Crouching, 0};
  EXPECT_EQ(look_target(BlockReads(game), game.player.placement), std::nullopt);
  const IVec3 slab{1, 3, 0};
  ASSERT_TRUE(pipeline::set_with_updates(
      BlockChangeContext(game).writes(), slab,
      intern_block_state(StateTables(game),
                         testing::block("voxelmoor:stone_slab", {{"type", "bottom"}, {"waterlogged", "false"}}))));
  EXPECT_EQ(look_target(BlockReads(game), game.player.placement), (LookTarget{slab, {0, 0, 1}}));
  game.player.placement.pose = Pose::Standing;
  EXPECT_EQ(look_target(BlockReads(game), game.player.placement), std::nullopt);
}

}  // namespace
}  // namespace loam
