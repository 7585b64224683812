#include "world/light_sky_job.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "light_test_util.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using namespace light_test;
using testing::block;
using testing::WorldFixture;
using testing::WorldSpec;

const LightHeightRange kLightSkyJobRange = *LightHeightRange::make(0, 64);

// 3 x 3 chunks without any sky-light array.
WorldSpec unlit_three_by_three() {
  WorldSpec spec = world_spec({-1, -1}, {1, 1}, 0, 64);
  spec.sky_light.reset();
  return spec;
}

// Records block changes the way the game does: the chunk before the change, then the write.
struct Recorder {
  explicit Recorder(WorldFixture& fixture) : f(fixture) {}

  WorldFixture& f;
  std::vector<DirtyBlockChange> dirty;
  ChunkSnapshots snapshots;

  void change(IVec3 p, const BlockState& state) {
    const auto old_id = f.world().block_state_at(p.x, p.y, p.z);
    snapshots.try_emplace(chunk_of(p), f.world().chunks.at(chunk_of(p)));
    const BlockStateId id = f.id(state);
    ASSERT_TRUE(f.world().set_block_state(p.x, p.y, p.z, id));
    dirty.push_back({old_id, p.x, p.y, p.z, id});
  }

  SkyLightJob job(SkyColumnMap columns = {}) const {
    return SkyLightJob{
        {}, dirty, Shared<LoadedWorld>::make(f.world()), kLightSkyJobRange, snapshots, std::move(columns), 7};
  }
};

// Runs the thread body here, on this thread.
SkyLightResult run(SkyLightJob job) {
  auto [sender, receiver] = bounded_channel<SkyLightResult>(1);
  job.sender = std::move(sender);
  sky_light_thread_main(std::move(job));
  auto result = receiver.try_recv();
  EXPECT_TRUE(result);
  return std::move(*result);
}

TEST(SkyLightJob, RelightsACopyAndReportsColumns) {
  WorldFixture f = flat_ground();
  Recorder r(f);
  r.change({4, 20, 4}, kStone);
  const LoadedWorld live = f.world();
  ColumnContext context{&live, kLightSkyJobRange, true};
  SkyColumnMap columns = {{{5, 5}, *sky_light::compute_column_height(context, 5, 5)}};
  const SkyLightResult result = run(r.job(columns));
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.epoch, 7u);
  const LoadedWorld& relit = result.finished->world;
  EXPECT_EQ(relit.light_at(4, 19, 4, 1), 14);  // shaded from above, lit from the side
  EXPECT_EQ(relit.light_at(4, 21, 4, 1), 15);
  EXPECT_EQ(live.light_at(4, 19, 4, 1), 15);  // the live world is not touched
  EXPECT_EQ(result.finished->changed, (std::set<ChunkPos>{{0, 0}}));
  // The columns it came with and those of its changes; none of the many the propagation asked for.
  ASSERT_EQ(result.finished->columns.size(), 2u);
  EXPECT_EQ(result.finished->columns.at({4, 4}).height, 21);
  EXPECT_EQ(result.finished->columns.at({5, 5}).height, 11);
}

TEST(SkyLightJob, PlaceThenBreakUndoesAndRedoesInOrder) {
  WorldFixture f = flat_ground();
  Recorder r(f);
  r.change({4, 20, 4}, kStone);
  r.change({4, 20, 4}, kAir);
  const SkyLightResult result = run(r.job());
  ASSERT_TRUE(result.finished);
  EXPECT_TRUE(result.finished->changed.empty());
  EXPECT_EQ(result.finished->columns.at({4, 4}).height, 11);
}

// A change that cannot be undone cannot be lit: the job leaves its position out and says why.
TEST(SkyLightJob, ChangesThatCannotBeUndoneAreLeftUnlit) {
  WorldFixture f = flat_ground();
  Recorder r(f);
  r.change({4, 20, 4}, kStone);
  const auto expect_unlit = [](SkyLightJob job, const std::string& why) {
    const SkyLightResult result = run(std::move(job));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.epoch, 7u);
    EXPECT_EQ(result.finished->unlit, (std::vector<UnlitChanges>{{{4, 20, 4}, why}}));
    EXPECT_TRUE(result.finished->changed.empty());
  };
  SkyLightJob missing_old = r.job();
  missing_old.dirty[0].old_state.reset();
  expect_unlit(std::move(missing_old), "the state before the change at 4, 20, 4 is not known");

  SkyLightJob not_held = r.job();
  not_held.dirty[0].new_state = f.id("voxelmoor:glass");
  expect_unlit(std::move(not_held), "the world no longer holds the change at 4, 20, 4");

  SkyLightJob unregistered = r.job();
  unregistered.dirty[0].old_state = 99999;
  expect_unlit(std::move(unregistered), "the change at 4, 20, 4 cannot be undone");
}

// Changes that cannot be lit together are tried one position at a time: the one that cannot be lit
// alone is left out, with the changes recorded before and after it there, and the rest are lit.
TEST(SkyLightJob, AChangeThatCannotBeLitDarkensOnlyItsOwnPlace) {
  struct Case {
    const char* what;
    IVec3 at;
    std::string why;
  };
  const Case cases[] = {
      {"no old state", {4, 20, 4}, "the state before the change at 4, 20, 4 is not known"},
      {"a region reaching a chunk the world does not hold",
       {30, 10, 4},
       "the column 32, -8 cannot be measured: chunk 2, -1 is not loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorldFixture f = flat_ground();
    Recorder r(f);
    r.change({8, 10, 8}, kAir);
    r.change(c.at, kStone);
    r.change(c.at, kAir);
    r.change({8, 9, 8}, kAir);
    SkyLightJob job = r.job();
    if (c.at.y == 20) job.dirty[1].old_state.reset();
    const SkyLightResult result = run(std::move(job));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.finished->unlit, (std::vector<UnlitChanges>{{c.at, c.why}}));
    const LoadedWorld& relit = result.finished->world;
    EXPECT_EQ(relit.light_at(8, 10, 8, 1), 15);
    EXPECT_EQ(relit.light_at(8, 9, 8, 1), 15);
    EXPECT_EQ(relit.light_at(c.at.x, c.at.y, c.at.z, 1), f.world().light_at(c.at.x, c.at.y, c.at.z, 1));
    EXPECT_EQ(result.finished->changed, (std::set<ChunkPos>{{0, 0}}));
    EXPECT_TRUE(result.finished->columns.contains({8, 8}));
  }
}

// Every state of a varied registry stands round a broken block, blocks the light list does not name
// among them: the job lights the hole.
TEST(SkyLightJob, LightsABreakAmongEveryStateOfARegistry) {
  WorldFixture f = flat_ground();
  const IVec3 hole{8, 10, 8};
  const std::vector<BlockState> states = varied_registry();
  std::size_t next = 0;
  for (std::int32_t y = 11; y <= 12 && next < states.size(); ++y) {
    for (std::int32_t dx = -13; dx <= 13 && next < states.size(); ++dx) {
      for (std::int32_t dz = -13; dz <= 13 && next < states.size(); ++dz) {
        if (std::abs(dx) + std::abs(dz) > 13 || (dx == 0 && dz == 0)) continue;
        f.set({hole.x + dx, y, hole.z + dz}, states[next++]);
      }
    }
  }
  ASSERT_EQ(next, states.size()) << "the region holds them all";
  Recorder r(f);
  r.change(hole, kAir);
  const SkyLightResult result = run(r.job());
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.finished->unlit, std::vector<UnlitChanges>{});
  EXPECT_EQ(result.finished->world.light_at(hole.x, hole.y, hole.z, 1), 15);
}

TEST(SkyLightJob, ChangesInvisibleToSkyLightProduceNoPropagation) {
  WorldFixture f = flat_ground();
  Recorder r(f);
  r.change({4, 10, 4}, block("voxelmoor:redstone_lamp", {{"lit", "true"}}));
  const SkyLightResult result = run(r.job());
  ASSERT_TRUE(result.finished);
  EXPECT_TRUE(result.finished->changed.empty());
}

TEST(SkyLightJob, APropagationNeedingAnUndecidableSectionLeavesItsChangeUnlit) {
  for (const bool hole : {false, true}) {
    WorldFixture f = flat_ground();
    // A section under a roof: seeded dark, unless an open column leaves it undecided.
    f.section({0, 0}, 1).sky_light.reset();
    f.fill({0, 31, 0}, {15, 31, 15}, kStone).set({3, 20, 3}, kStone);
    if (hole) f.set({2, 31, 2}, kAir);
    Recorder r(f);
    r.change({8, 24, 8}, kStone);
    const SkyLightResult result = run(r.job());
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.finished->unlit.empty(), !hole);
    if (!hole) {
      EXPECT_TRUE(result.finished->world.chunks.at({0, 0})->sections.at(1)->sky_light);
    }
  }
}

// ---- Seeding ----

struct Seeding {
  WorldFixture f{unlit_three_by_three()};

  std::set<ChunkPos> seed(std::vector<SkyColumnChange> changes, SkyColumnMap columns = {}) {
    LoadedWorld base = f.world();
    ColumnContext context{&base, kLightSkyJobRange, true};
    return sky_light::seed_missing_sections(f.world(), base, kLightSkyJobRange, changes, columns, context);
  }
  const SkyLightArray& sky(std::int8_t sy, ChunkPos pos = {0, 0}) { return f.section(pos, sy).sky_light; }
};

bool is_uniform(const SkyLightArray& a, std::uint8_t byte) {
  return a && SkyLightArray::same(a, SkyLightArray::uniform(byte));
}

TEST(SkyLightSeeding, OpenAirIsFilledWithFullLight) {
  Seeding s;
  EXPECT_EQ(s.seed({{8, 40, 8, kNoSkyHeight, kNoSkyHeight}}), (std::set<ChunkPos>{{0, 0}}));
  for (std::int8_t sy = 1; sy <= 3; ++sy) EXPECT_TRUE(is_uniform(s.sky(sy), 0xFF)) << int(sy);
  EXPECT_FALSE(s.sky(0));
  // Sections next to chunks the world does not hold are not decided.
  EXPECT_FALSE(s.sky(2, {-1, 0}));
}

TEST(SkyLightSeeding, TheMarginAboveIsFilledWithoutLookingAtColumns) {
  Seeding s;
  s.f.set({3, 33, 3}, block("voxelmoor:air", {{"odd", "1"}}));  // column (3, 3) cannot be computed
  s.seed({{8, 60, 8, kNoSkyHeight, kNoSkyHeight}});
  EXPECT_TRUE(is_uniform(s.sky(4), 0xFF));
  EXPECT_FALSE(s.sky(3));  // next to the unknown section

  Seeding t;
  t.f.set({20, 50, 8}, kStone);  // one of the nine sections below, diagonally
  t.seed({{8, 60, 8, kNoSkyHeight, kNoSkyHeight}});
  EXPECT_FALSE(t.sky(4));
}

TEST(SkyLightSeeding, ExtendsTheBottomLayerOfTheSectionAbove) {
  for (const std::uint8_t shaded_level : {13, 15}) {
    Seeding s;
    s.f.set({5, 60, 5}, kStone);
    s.f.section({0, 0}, 2).sky_light = SkyLightArray::uniform(0xFF);
    s.f.set_sky_light({5, 32, 5}, shaded_level);
    s.seed({{8, 24, 8, kNoSkyHeight, kNoSkyHeight}});
    if (shaded_level == 13) {
      for (std::int8_t sy : {0, 1}) {
        ASSERT_TRUE(s.sky(sy)) << int(sy);
        EXPECT_EQ(Section::nibble(*s.sky(sy), 5, 16 * sy + 7, 5), 13);
        EXPECT_EQ(Section::nibble(*s.sky(sy), 6, 16 * sy + 3, 5), 15);
      }
    } else {
      // The layer claims full light under a shaded column: refused, and not all open either.
      EXPECT_FALSE(s.sky(1));
    }
  }
}

TEST(SkyLightSeeding, OccupiedSectionsUnderARoofAreDark) {
  for (const bool hole : {false, true}) {
    Seeding s;
    s.f.fill({0, 47, 0}, {15, 47, 15}, kStone).set({3, 20, 3}, kStone);
    if (hole) s.f.set({2, 47, 2}, kAir);
    s.seed({{8, 24, 8, kNoSkyHeight, kNoSkyHeight}});
    if (hole) {
      EXPECT_FALSE(s.sky(1));
    } else {
      EXPECT_TRUE(is_uniform(s.sky(1), 0x00));
    }
  }
}

TEST(SkyLightSeeding, ExtendBottomLayerRepeatsLayerZero) {
  const SkyLightArray source = SkyLightArray::build([](auto& a) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i < 128 ? i : 0xEE);
  });
  const SkyLightArray extended = sky_light::extend_bottom_layer(source);
  const auto& out = *extended;
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<std::uint8_t>(i % 128)) << i;
}

TEST(SkyColumnCache, ComputesEachColumnOnceAndNeverStoresFailures) {
  WorldFixture f = flat_ground();
  f.set({20, 40, 20}, block("voxelmoor:air", {{"odd", "1"}}));  // its section cannot be scanned
  ColumnContext context{&f.world(), kLightSkyJobRange, true};
  SkyColumnMap columns;
  EXPECT_EQ(sky_column_height_cached(columns, context, 0, 0), 11);
  EXPECT_EQ(columns.size(), 1u);
  columns.at({0, 0}).height = 30;  // a second call answers from the map
  EXPECT_EQ(sky_column_height_cached(columns, context, 0, 0), 30);
  EXPECT_EQ(sky_column_height_cached(columns, context, 1, 1), 11);
  EXPECT_EQ(sky_column_height_cached(columns, context, 21, 19), std::nullopt);
  EXPECT_FALSE(columns.contains({21, 19}));
  f.set({20, 40, 3}, kStone);
  EXPECT_EQ(sky_column_height_cached(columns, context, 20, 3), 41);
  EXPECT_EQ(sky_column_height_cached(columns, context, 100, 3), std::nullopt);  // no chunk
  EXPECT_EQ(f.world().chunks.size(), 9u);
  // A column with nothing that stops sky light answers the smallest 32-bit value.
  f.fill({-16, 0, 20}, {-16, 10, 20}, kAir);
  EXPECT_EQ(sky_column_height_cached(columns, context, -16, 20), kNoSkyHeight);
}

}  // namespace
}  // namespace loam
