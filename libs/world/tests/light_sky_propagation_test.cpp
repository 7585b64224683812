/*
 * Checks sky_propagation::propagate by comparing the light it leaves in a world with a slow model
 * that works the whole world out again. The usual course is to build a fixture, store the model's
 * light as the starting state, change blocks while noting the column heights around each write,
 * propagate, and compare with a new model. The starting light has to be stored before the changes,
 * or there would be no old state to update. Both sides take column heights from
 * compute_column_height, so the model checks how light spreads, not how columns are measured.
 * Other tests cover refused input and expect a failing run to leave the world as it was.
 */
#include "world/light_sky_propagation.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>

#include "light_test_util.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using namespace light_test;
using testing::block;
using testing::WorldFixture;
using testing::WorldSpec;

const BlockState kLeaves =
    block("voxelmoor:oak_leaves", {{"distance", "1"}, {"persistent", "true"}, {"waterlogged", "false"}});
const BlockState kLightSkyPropagationStairs = block(
    "voxelmoor:stone_stairs", {{"facing", "east"}, {"half", "top"}, {"shape", "straight"}, {"waterlogged", "false"}});

WorldSpec world_of(ChunkPos min_chunk, ChunkPos max_chunk) { return world_spec(min_chunk, max_chunk, 0, 32); }

const LightHeightRange kLightSkyPropagationRange = *LightHeightRange::make(0, 32);

// Builds a new context per call, so change_block can measure the same column before and after a
// write. value() throws if the column cannot be measured, which ends the test instead of yielding
// a made-up height.
std::int32_t column_height(const LoadedWorld& world, std::int32_t x, std::int32_t z) {
  ColumnContext context{&world, kLightSkyPropagationRange, true};
  return sky_light::compute_column_height(context, x, z).value().height;
}

// Heights read from `world`, which does not change while the source is used.
ColumnHeightSource heights_of(const LoadedWorld& world) {
  // The context keeps the address of `world`, so the world must outlive the source. Holding it by
  // shared pointer lets copies of the lambda use one context and lets its const call operator
  // still pass it on as mutable.
  auto context = std::make_shared<ColumnContext>(ColumnContext{&world, kLightSkyPropagationRange, true});
  return [context](std::int32_t x, std::int32_t z) -> std::optional<std::int32_t> {
    const auto column = sky_light::compute_column_height(*context, x, z);
    if (!column) return std::nullopt;
    return column->height;
  };
}

// ---- An independent model: sky light of the whole world from scratch ----

// Every cell of the fixture's chunks over the margin band and the build height: 15 at and above the
// column's height, 0 below, then relaxed through a plain work list until nothing rises.
class SkyModel {
 public:
  // The initializers build on each other: level_ is sized from sx_, sz_ and sy_, and props_ from
  // level_. For chunks -1 to 1, x0_ is -16 and sx_ is 48.
  explicit SkyModel(const WorldFixture& f)
      : x0_(f.spec().min_chunk.x * 16),
        z0_(f.spec().min_chunk.z * 16),
        sx_((f.spec().max_chunk.x - f.spec().min_chunk.x + 1) * 16),
        sz_((f.spec().max_chunk.z - f.spec().min_chunk.z + 1) * 16),
        sy_(kLightSkyPropagationRange.outer_max_y - kLightSkyPropagationRange.outer_min_y),
        level_(static_cast<std::size_t>(sx_) * sz_ * sy_),
        props_(level_.size()) {
    const LoadedWorld& world = f.world();
    std::deque<std::size_t> work;
    ColumnContext context{&world, kLightSkyPropagationRange, true};
    for (int x = x0_; x < x0_ + sx_; ++x) {
      for (int z = z0_; z < z0_ + sz_; ++z) {
        const std::int32_t h = sky_light::compute_column_height(context, x, z).value().height;
        for (int y = kLightSkyPropagationRange.outer_min_y; y < kLightSkyPropagationRange.outer_max_y; ++y) {
          const std::size_t i = index(x, y, z);
          // Cells of the margin band keep index 0, the default properties, because there is no
          // block state to read outside the build height.
          if (y >= kLightSkyPropagationRange.min_y && y < kLightSkyPropagationRange.max_y)
            props_[i] = properties_of(world, *world.block_state_at(x, y, z));
          // With a height of 11, y 11 starts at 15 and y 10 at 0. A column without a height is
          // open all the way down, so its margin cells below the world start at 15 too.
          level_[i] = h == kNoSkyHeight || y >= h ? 15 : 0;
          work.push_back(i);
        }
      }
    }
    // This ends because a cell is queued again only when its level strictly rises, and no level
    // passes 15. Cells that start dark are queued as well but raise nothing.
    while (!work.empty()) {
      const std::size_t i = work.front();
      work.pop_front();
      const IVec3 p = position(i);
      for (std::size_t d = 0; d < 6; ++d) {
        const IVec3 n{p.x + kLightSteps[d][0], p.y + kLightSteps[d][1], p.z + kLightSteps[d][2]};
        if (!inside(n)) continue;
        const std::size_t j = index(n.x, n.y, n.z);
        if (closed(table_[props_[i]], table_[props_[j]], d)) continue;
        // A step costs at least 1 even into a clear block, so 15 arrives as 14, downward as well.
        // The undimmed 15 of an open column therefore comes from the starting levels, not from
        // this loop.
        const int loss = std::max<int>(1, table_[props_[j]].opacity);
        const int arriving = std::max(0, level_[i] - loss);
        if (arriving > level_[j]) {
          level_[j] = static_cast<std::uint8_t>(arriving);
          work.push_back(j);
        }
      }
    }
  }

  // Stores the model's levels as the world's sky light.
  void store(WorldFixture& f) const {
    for (int cx = x0_ >> 4; cx < (x0_ + sx_) >> 4; ++cx) {
      for (int cz = z0_ >> 4; cz < (z0_ + sz_) >> 4; ++cz) {
        for (int sy = kLightSkyPropagationRange.outer_min_y >> 4; sy < kLightSkyPropagationRange.outer_max_y >> 4;
             ++sy) {
          // The loop covers the margin sections too, so a propagation that reaches past the build
          // height finds light there.
          Section& section = f.section({cx, cz}, static_cast<std::int8_t>(sy));
          section.sky_light = SharedArray<std::uint8_t, kSectionLightBytes>::build([&](auto& light) {
            // The levels are or-ed in half a byte at a time, so the array has to start at zero.
            light.fill(0);
            for (int i = 0; i < 4096; ++i) {
              // The cell number i counts x first, then z, then y. For i = 291, x is 3, z is 2 and
              // y is 1 within the section; the level goes to byte 145, in the high half because i
              // is odd.
              const int x = cx * 16 + (i & 15), z = cz * 16 + ((i >> 4) & 15), y = sy * 16 + (i >> 8);
              light[static_cast<std::size_t>(i / 2)] |=
                  static_cast<std::uint8_t>(level_[index(x, y, z)] << ((i & 1) ? 4 : 0));
            }
          });
        }
      }
    }
  }

  // The first cell whose stored sky light differs from the model, described; empty when none does.
  std::string first_difference(const LoadedWorld& world) const {
    for (std::size_t i = 0; i < level_.size(); ++i) {
      const IVec3 p = position(i);
      const auto stored = world.light_at(p.x, p.y, p.z, 1);
      // A cell without stored light compares unequal to any level, so a missing array is reported
      // even where the model says 0.
      if (stored != level_[i]) {
        return "at " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + ": stored " +
               (stored ? std::to_string(*stored) : "none") + ", model " + std::to_string(level_[i]);
      }
    }
    return "";
  }

 private:
  // Works out the light properties once per block id and returns their place in table_. Entry 0 is
  // taken by the default properties, so real entries start at 1 and 0 in known_ can mean unseen.
  std::uint32_t properties_of(const LoadedWorld& world, BlockStateId id) {
    if (known_.size() <= id) known_.resize(id + 1, 0);
    if (known_[id] == 0) {
      known_[id] = static_cast<std::uint32_t>(table_.size());
      table_.push_back(light::light_properties(*world.state(id), world.traits(id)));
    }
    return known_[id];
  }
  // Light is blocked when the two touching faces together cover all 16 rows of 16 bits, so two
  // partial faces can close a passage neither closes alone: 0x00FF | 0xFF00 is 0xFFFF. d ^ 1 is
  // the opposite side, which needs kLightSteps to list opposite directions in pairs.
  static bool closed(const LightProperties& a, const LightProperties& b, std::size_t d) {
    if (!a.has_occlusion && !b.has_occlusion) return false;
    for (std::size_t r = 0; r < 16; ++r) {
      if ((a.faces[d][r] | b.faces[d ^ 1][r]) != 0xFFFF) return false;
    }
    return true;
  }
  bool inside(IVec3 p) const {
    return p.x >= x0_ && p.x < x0_ + sx_ && p.z >= z0_ && p.z < z0_ + sz_ &&
           p.y >= kLightSkyPropagationRange.outer_min_y && p.y < kLightSkyPropagationRange.outer_max_y;
  }
  // y runs fastest, then z, then x, so one step in z moves the index by sy_. The position must lie
  // inside the model; the relaxing loop checks inside() first.
  std::size_t index(int x, int y, int z) const {
    return static_cast<std::size_t>(((x - x0_) * sz_ + (z - z0_)) * sy_ + (y - kLightSkyPropagationRange.outer_min_y));
  }
  // The inverse of index(); the two must change together.
  IVec3 position(std::size_t i) const {
    const auto ys = static_cast<std::size_t>(sy_), zs = static_cast<std::size_t>(sz_);
    return IVec3{x0_ + static_cast<int>(i / (ys * zs)),
                 kLightSkyPropagationRange.outer_min_y + static_cast<int>(i % ys), z0_ + static_cast<int>(i / ys % zs)};
  }

  // Keep these before level_: members are initialized in declaration order, and its size is
  // computed from them.
  int x0_, z0_, sx_, sz_, sy_;
  std::vector<std::uint8_t> level_;
  std::vector<std::uint32_t> props_;  // index into table_; 0 where no block is
  std::vector<LightProperties> table_{LightProperties{}};
  std::vector<std::uint32_t> known_;  // table index per block id, 0 while unseen
};

// Whether every chunk holds the same sky light in both worlds.
bool same_sky(const LoadedWorld& a, const LoadedWorld& b) {
  // Goes by the chunks and sections of `a`, and at() throws if `b` lacks one, so both worlds
  // should come from copies of one fixture.
  for (const auto& [pos, chunk] : a.chunks) {
    for (const auto& [sy, section] : chunk->sections) {
      const Section& other = *b.chunks.at(pos)->sections.at(sy);
      if (section->sky_light.has_value() != other.sky_light.has_value()) return false;
      if (section->sky_light && *section->sky_light != *other.sky_light) return false;
    }
  }
  return true;
}

// Uneven stone ground with caves, odd blocks above it and a few roofs.
void random_terrain(WorldFixture& f, std::mt19937& rng) {
  const BlockState odd[] = {kGlass, kBottomSlab, kTopSlab, kLeaves, kLightSkyPropagationStairs, kStone};
  std::uniform_int_distribution<int> ground(6, 16), percent(0, 99), pick(0, 5);
  const WorldSpec& spec = f.spec();
  for (int x = spec.min_chunk.x * 16; x < (spec.max_chunk.x + 1) * 16; ++x) {
    for (int z = spec.min_chunk.z * 16; z < (spec.max_chunk.z + 1) * 16; ++z) {
      const int g = ground(rng);
      for (int y = 0; y < 32; ++y) {
        if (y < g) {
          // Leaves out 12 of 100 ground blocks, which makes the caves.
          if (percent(rng) >= 12) f.set({x, y, z}, kStone);
        } else if (percent(rng) < 4) {
          f.set({x, y, z}, odd[pick(rng)]);
        }
      }
    }
  }
  // The farthest roof edge is 20 + 8 = 28 and the lowest corner -12, so roofs stay within the
  // blocks -16 to 31 of a three by three chunk world.
  std::uniform_int_distribution<int> corner(-12, 20), roof_y(20, 30), size(2, 8);
  for (int roof = 0; roof < 3; ++roof) {
    const int x = corner(rng), z = corner(rng), y = roof_y(rng), s = size(rng);
    f.fill({x, y, z}, {x + s, y, z + s}, kStone);
  }
}

// Applies one block change and describes it for the propagation, with the column heights around it.
SkyColumnChange change_block(WorldFixture& f, IVec3 p, const BlockState& state) {
  // The old height has to be read before the write. Called twice for one column, the second
  // change's old height equals the first's new one, as the propagation demands.
  const std::int32_t before = column_height(f.world(), p.x, p.z);
  f.set(p, state);
  return SkyColumnChange{p.x, p.y, p.z, before, column_height(f.world(), p.x, p.z)};
}

TEST(SkyPropagation, MatchesAFixpointOfTheWholeWorld) {
  std::mt19937 rng(2024);
  const BlockState palette[] = {kAir, kAir, kStone, kGlass, kBottomSlab, kTopSlab, kLeaves};
  for (int layout = 0; layout < 12; ++layout) {
    WorldFixture f(world_of({-1, -1}, {1, 1}));
    random_terrain(f, rng);
    SkyModel(f).store(f);
    // Changes fall on both sides of the borders of chunk 0, 0. Light reaches at most 15 blocks
    // further, from -1 to -16 and from 16 to 31, which is just the extent of the world.
    std::uniform_int_distribution<int> coord(-1, 16), height(2, 31), count(1, 3), pick(0, 6);
    std::vector<SkyColumnChange> changes;
    for (int i = count(rng); i > 0; --i) {
      changes.push_back(change_block(f, {coord(rng), height(rng), coord(rng)}, palette[pick(rng)]));
    }
    // A roof lifted over an open shaft now and then: the whole column down to the margin changes.
    if (layout % 4 == 0) {
      const int x = coord(rng), z = coord(rng);
      f.fill({x, 0, z}, {x, 31, z}, kAir);
      f.set({x, 30, z}, kStone);
      // Relighting here also settles the random changes made above, so the list can be replaced by
      // the single lifted roof.
      SkyModel(f).store(f);
      changes = {change_block(f, {x, 30, z}, kAir)};
      ASSERT_EQ(changes[0].new_height, kNoSkyHeight);
    }
    // The copy shares its chunks with the live world, so a chunk that is no longer the same object
    // afterwards was rewritten. It already holds the changed blocks, so the heights read from it
    // are the new ones.
    const LoadedWorld before = f.world();
    const auto changed = sky_propagation::propagate(f.world(), kLightSkyPropagationRange, changes, heights_of(before));
    ASSERT_TRUE(changed) << "layout " << layout;
    const SkyModel expected(f);
    EXPECT_EQ(expected.first_difference(f.world()), "") << "layout " << layout;
    for (const auto& [pos, chunk] : f.world().chunks) {
      // The returned set must match the replaced chunks exactly, neither missing one nor naming an
      // extra one.
      EXPECT_EQ(changed->contains(pos), !Shared<Chunk>::same(chunk, before.chunks.at(pos))) << "layout " << layout;
    }
  }
}

// Two changes 250 blocks apart on flat ground: a box of more than 200,000 cells, far more than the
// two regions need.
struct FarPair {
  WorldFixture world{world_of({-1, -1}, {17, 1})};
  std::vector<SkyColumnChange> changes;

  FarPair() {
    world.fill({-16, 0, -16}, {287, 10, 31}, kStone);
    world.sky_lit_from(11);
    // The ground's height is 11, so this change takes its column from 11 to 21 and the next one
    // takes its own from 11 to 12.
    changes.push_back(change_block(world, {0, 20, 8}, kStone));
    changes.push_back(change_block(world, {250, 11, 8}, kStone));
  }
};

TEST(SkyPropagation, FarChangesSplitIntoClustersThatEqualTheDenseBox) {
  FarPair pair;
  WorldFixture clustered = pair.world;
  const auto split = sky_propagation::propagate(clustered.world(), kLightSkyPropagationRange, pair.changes,
                                                heights_of(pair.world.world()));
  ASSERT_TRUE(split);
  // More than 512 changes are never split: the same region in one dense box, padded with changes
  // that repeat the first one's final height.
  std::vector<SkyColumnChange> padded = pair.changes;
  const SkyColumnChange first = pair.changes[0];
  // Each copy goes from 21 to 21, so the heights in that column still chain. With 2 + 511 = 513
  // changes the list is one past the limit.
  padded.insert(padded.begin() + 1, 511,
                SkyColumnChange{first.x, first.y, first.z, first.new_height, first.new_height});
  WorldFixture dense = pair.world;
  const auto whole =
      sky_propagation::propagate(dense.world(), kLightSkyPropagationRange, padded, heights_of(pair.world.world()));
  ASSERT_TRUE(whole);
  EXPECT_EQ(*split, *whole);
  EXPECT_TRUE(split->contains(ChunkPos{0, 0}) && split->contains(ChunkPos{15, 0}));
  EXPECT_TRUE(same_sky(clustered.world(), dense.world()));
  // Rules out that both runs agree merely because neither changed any light.
  EXPECT_FALSE(same_sky(clustered.world(), pair.world.world()));
}

TEST(SkyPropagation, AFailingSecondClusterLeavesTheWorldAlone) {
  FarPair pair;
  // Chunk 16 starts at x 256, within reach of the change at x 250 but far from the one at x 0, so
  // just one of the two clusters fails.
  pair.world.set_light_on({16, 0}, false);
  const LoadedWorld before = pair.world.world();
  EXPECT_FALSE(
      sky_propagation::propagate(pair.world.world(), kLightSkyPropagationRange, pair.changes, heights_of(before)));
  EXPECT_TRUE(untouched(before, pair.world.world()));
}

TEST(SkyPropagation, ValidationAndChains) {
  WorldFixture f(world_of({-1, -1}, {1, 1}));
  f.fill({-16, 0, -16}, {31, 10, 31}, kStone);
  SkyModel(f).store(f);
  const LoadedWorld before = f.world();
  const auto source = heights_of(before);
  using Changes = std::vector<SkyColumnChange>;
  // No changes is a success with an empty set, which differs from the empty optional of a failure.
  EXPECT_EQ(sky_propagation::propagate(f.world(), kLightSkyPropagationRange, Changes{}, source), std::set<ChunkPos>{});
  EXPECT_FALSE(sky_propagation::propagate(f.world(), kLightSkyPropagationRange, Changes{{0, 32, 0, 11, 11}}, source));
  // A height may be 32, for a block at y 31, but not 33.
  EXPECT_FALSE(sky_propagation::propagate(f.world(), kLightSkyPropagationRange, Changes{{0, 5, 0, 33, 11}}, source));
  EXPECT_FALSE(sky_propagation::propagate(f.world(), kLightSkyPropagationRange, Changes{{0, 5, 0, -1, 11}}, source));
  // The source must answer the change's new height for its own column.
  EXPECT_FALSE(sky_propagation::propagate(f.world(), kLightSkyPropagationRange, Changes{{0, 10, 0, 11, 12}}, source));
  // Two changes in one column must chain their heights.
  EXPECT_FALSE(sky_propagation::propagate(f.world(), kLightSkyPropagationRange,
                                          Changes{{0, 10, 0, 11, 11}, {0, 9, 0, 12, 11}}, source));
  EXPECT_TRUE(sky_propagation::propagate(f.world(), kLightSkyPropagationRange,
                                         Changes{{0, 10, 0, 11, 11}, {0, 9, 0, 11, 11}}, source));
  // A source that cannot answer, or answers out of range.
  const ColumnHeightSource silent = [](std::int32_t, std::int32_t) { return std::nullopt; };
  EXPECT_FALSE(sky_propagation::propagate(f.world(), kLightSkyPropagationRange, Changes{{0, 10, 0, 11, 11}}, silent));
  // The changed column itself gets the right answer, 11; the 40 comes from a column three blocks
  // away, so neighbouring answers are checked too.
  const ColumnHeightSource wild = [](std::int32_t x, std::int32_t) -> std::optional<std::int32_t> {
    return x == 3 ? 40 : 11;
  };
  EXPECT_FALSE(sky_propagation::propagate(f.world(), kLightSkyPropagationRange, Changes{{0, 10, 0, 11, 11}}, wild));
  // This holds for the accepted calls as well: the blocks did not change and the stored light was
  // already right.
  EXPECT_TRUE(untouched(before, f.world()));
}

TEST(SkyPropagation, MissingSkyArraysFailAndAreNotCreated) {
  WorldFixture f(world_of({-1, -1}, {1, 1}));
  f.fill({-16, 0, -16}, {31, 10, 31}, kStone);
  SkyModel(f).store(f);
  f.section({0, 0}, 0).sky_light.reset();
  const LoadedWorld before = f.world();
  const std::vector<SkyColumnChange> one = {change_block(f, {4, 10, 4}, kAir)};
  EXPECT_FALSE(sky_propagation::propagate(f.world(), kLightSkyPropagationRange, one, heights_of(f.world())));
  EXPECT_FALSE(f.world().chunks.at({0, 0})->sections.at(0)->sky_light);
  // A margin section that is missing fails the same way.
  WorldFixture g(world_of({-1, -1}, {1, 1}));
  // Section 2 spans y 32 to 47, directly above the build height, and the change at y 31 borders on
  // it.
  g.remove_section({0, 0}, 2);
  const std::vector<SkyColumnChange> top = {change_block(g, {4, 31, 4}, kStone)};
  EXPECT_FALSE(sky_propagation::propagate(g.world(), kLightSkyPropagationRange, top, heights_of(g.world())));
}

TEST(SkyPropagation, TheMarginBandIsLitFromAboveOnly) {
  WorldFixture f(world_of({-1, -1}, {1, 1}));
  f.fill({-16, 0, -16}, {31, 31, 31}, kStone);
  f.fill({4, 0, 4}, {4, 30, 4}, kAir);  // a shaft closed at the top
  SkyModel(f).store(f);
  EXPECT_EQ(f.sky_light({4, -16, 4}), 0);
  const std::vector<SkyColumnChange> open = {change_block(f, {4, 31, 4}, kAir)};
  ASSERT_EQ(open[0].old_height, 32);
  ASSERT_EQ(open[0].new_height, kNoSkyHeight);
  ASSERT_TRUE(sky_propagation::propagate(f.world(), kLightSkyPropagationRange, open, heights_of(f.world())));
  // The opened column has no height any more, so the full 15 runs down through the margin band.
  EXPECT_EQ(f.sky_light({4, -16, 4}), 15);
  EXPECT_EQ(f.sky_light({5, -16, 4}), 14);  // under stone, beside the shaft, in the margin band
  EXPECT_EQ(f.sky_light({5, 20, 4}), 0);    // stone swallows what enters it
  EXPECT_EQ(SkyModel(f).first_difference(f.world()), "");
}

TEST(SkyPropagation, AChainTooLongForOneBoxFails) {
  // 202 changes 25 apart form one cluster whose box passes 4,000,000 cells.
  std::vector<SkyColumnChange> chain;
  for (int i = 0; i < 202; ++i) chain.push_back({i * 25, 10, 0, 11, 11});
  // The world holds every chunk the box touches, so only the size refuses the run.
  WorldFixture f(world_of({-1, -1}, {316, 1}));
  // Agrees with the height 11 in the changes, so the chain is not refused for a mismatch.
  const ColumnHeightSource flat = [](std::int32_t, std::int32_t) { return std::optional<std::int32_t>(11); };
  EXPECT_FALSE(sky_propagation::propagate(f.world(), kLightSkyPropagationRange, chain, flat));
}

}  // namespace
}  // namespace loam
