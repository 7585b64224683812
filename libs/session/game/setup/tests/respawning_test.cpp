/*
 * Checks where a dead player comes back. The first tests call single steps: finding a place beside
 * or on a bed or anchor, reading what kind of block the respawn point is, and judging one cell as
 * a place to stand. The last two run the chain: a saved respawn and the block registry are put in
 * the game, update_respawn_availability decides whether a place is known, and respawning::step
 * moves the player there. Three outcomes have to be kept apart throughout: a position, a success
 * without one, and an error, which may name the chunk still needed.
 */
#include "session/game/setup/respawning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gamedata/dimensions/dimension_timelines.h"
#include "session/blocks/changes/block_reads.h"
#include "session/entities/respawn.h"
#include "session/game/player/respawn_point.h"
#include "session/game/player/tests/spawn_test_support.h"
#include "session/game/state/restore.h"
#include "session/game/world/spawn_chunks.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;
using testing::WorldFixture;
using Status = RespawnPosition::Status;

// Gravel is not in the list, and the block kind test relies on that for its unregistered block.
RespawnBlockTags respawn_tags() {
  RespawnBlockTags tags;
  tags.block_ids = {"voxelmoor:air",         "voxelmoor:stone",        "voxelmoor:red_bed",
                    "voxelmoor:straw_bed",   "voxelmoor:oak_fence",    "voxelmoor:respawn_anchor",
                    "voxelmoor:magma_block", "voxelmoor:oak_trapdoor", "voxelmoor:water"};
  return tags;
}

BlockState bed(std::string_view facing, std::string_view name = "voxelmoor:red_bed") {
  return block(name, {{"facing", facing}, {"occupied", "false"}, {"part", "head"}});
}
// The charge is raw text, so malformed values such as "+" can be placed as well.
BlockState anchor(std::string_view charges) { return block("voxelmoor:respawn_anchor", {{"charges", charges}}); }
BlockState respawn_trapdoor(std::string_view open) { return block("voxelmoor:oak_trapdoor", {{"open", open}}); }

// The fixture's stone ground with respawn tags and the shapes of the few special blocks. The
// dimension's plains keep the default respawn rules (beds always set the spawn); the rule values
// and darkness the respawn contexts below are built with are set per test.
struct RespawnWorld {
  BlockGameFixture fixture;
  // Refers into fixture, which therefore has to be declared, and so constructed, first.
  LoadedGame& game = fixture.game();
  RespawnBlockTags tags = respawn_tags();
  RespawnRuleValues rules{BedRuleCondition::Always, BedRuleCondition::Always, true};
  std::optional<bool> sky_dark = false;

  explicit RespawnWorld(const std::function<void(WorldFixture&)>& build = {}) : fixture(build) {
    Shared<RespawnEnvironment> environment = Shared<RespawnEnvironment>::make();
    environment.make_mut().sky_light.emplace();
    environment.make_mut().biome_rules.emplace(ResourceId{"voxelmoor", "plains"}, RespawnRules{});
    game.setup.dimension_environment = std::move(environment);
    shape(block("voxelmoor:oak_fence"), {ShapeBox{0.375f, 0, 0.375f, 0.625f, 1.5f, 0.625f}});
    // Open, the trapdoor is an upright panel at the south edge; closed, it is a slab with its top
    // at 0.1875. The malformed state "maybe" has the closed shape, so its test fails on reading
    // the property and not for want of a shape.
    shape(respawn_trapdoor("true"), {ShapeBox{0, 0, 0.8125f, 1, 1, 1}});
    shape(respawn_trapdoor("false"), {ShapeBox{0, 0, 0, 1, 0.1875f, 1}});
    shape(respawn_trapdoor("maybe"), {ShapeBox{0, 0, 0, 1, 0.1875f, 1}});
    // The bed's top at 0.5625 is what puts a player on a bed at height 33 at 33.5625.
    for (const char* facing : {"north", "east", "south", "west"})
      shape(bed(facing), {ShapeBox{0, 0, 0, 1, 0.5625f, 1}});
    spawn_test::prepare(game);
  }

  void shape(const BlockState& state, CollisionShape boxes) {
    const BlockStateId id = fixture.id(state);
    // at() does not grow the table, so the state's id must already have an entry.
    game.states.collision_shapes.at(id) = std::move(boxes);
  }

  // Tests call this again after changing rules or sky_dark, so that the next check sees the new
  // values.
  RespawnContext context(std::int32_t border_size = 1000) const {
    return RespawnContext{
        BlockReads(game), game.residency, tags, *world_border_bounds(spawn_test::border(border_size), 0), rules,
        sky_dark};
  }
};

TEST(BedStandUp, TheSavedYawChoosesTheSideTriedFirst) {
  RespawnWorld w([](WorldFixture& f) { f.set({0, 32, 0}, bed("north")); });
  // Facing north with yaw -90 the first side is west (p.x - 1); with yaw 90 it is east.
  const std::pair<float, std::array<double, 3>> cases[] = {{-90.0f, {-0.5, 32, 0.5}}, {90.0f, {1.5, 32, 0.5}}};
  for (const auto& [yaw, expected] : cases) {
    // Both sides of the bed are free, so the saved yaw alone tips the choice.
    const SpawnResult<RespawnPosition> found = respawn_at_block(w.context(), IVec3{0, 32, 0}, yaw, 0, false, true);
    ASSERT_TRUE(found) << found.error().error.to_string();
    EXPECT_EQ(found->status, Status::Found);
    EXPECT_EQ(found->position, expected) << yaw;
    // The returned yaw follows from the place chosen and the bed, not from the saved yaw passed
    // in.
    EXPECT_EQ(found->yaw, respawn_facing(expected, IVec3{0, 32, 0}));
  }
}

TEST(BedStandUp, ABunkBedTriesBesideTheTopBedThenBesideTheLowerBedThenOnTop) {
  // The top bed faces north and the yaw of -90 puts the first side west: the ten surround offsets
  // run S (-1, 0), S - F, S - 2F, -2F, -S - 2F, -S - F, -S, F - S, F, and last S + F (-1, -1).
  const std::array<IVec3, 10> ring{IVec3{-1, 0, 0}, IVec3{-1, 0, 1}, IVec3{-1, 0, 2}, IVec3{0, 0, 2},
                                   IVec3{1, 0, 2},  IVec3{1, 0, 1},  IVec3{1, 0, 0},  IVec3{1, 0, -1},
                                   IVec3{0, 0, -1}, IVec3{-1, 0, -1}};
  // The ring above is the ten cells round a bed two cells long, with its head at (0, 0) and its
  // foot at (0, 1): 3 * 4 cells less 2. Head parts alone are placed here, since the offsets follow
  // from the head's position and facing.
  const auto bunk = [](WorldFixture& f) {
    f.set({0, 32, 0}, bed("north"));
    f.set({0, 33, 0}, bed("north"));
  };
  struct Case {
    const char* name;
    // Runs after the bunk is placed. It may be empty, and calling an empty std::function throws,
    // hence the check in the loop.
    std::function<void(WorldFixture&)> extra;
    std::array<double, 3> expected;
  };
  const Case cases[] = {
      // Beside the top bed only the last offset has a floor, and it still comes before the lower ring.
      {"top ring",
       [](WorldFixture& f) {
         // The stone's top is a floor at y 33 in cell (-1, -1), whose centre is (-0.5, -0.5).
         f.set({-1, 32, -1}, "voxelmoor:stone");
       },
       {-0.5, 33, -0.5}},
      // No floor beside the top bed: the lower ring's first offset.
      {"lower ring", {}, {-0.5, 32, 0.5}},
      // Both rings walled in: on top of the bed.
      {"on top",
       [&ring](WorldFixture& f) {
         // Stone at 32 fills the lower ring and stone at 33 the upper one, which leaves the upper
         // bed's own top at 33 + 0.5625.
         for (const IVec3& d : ring) {
           f.set({d.x, 32, d.z}, "voxelmoor:stone");
           f.set({d.x, 33, d.z}, "voxelmoor:stone");
         }
       },
       {0.5, 33.5625, 0.5}},
  };
  for (const Case& c : cases) {
    RespawnWorld w([&](WorldFixture& f) {
      bunk(f);
      if (c.extra) c.extra(f);
    });
    // The search is given the upper bed and has to notice the lower one itself.
    const auto found = bed_stand_up_position(w.context(), IVec3{0, 33, 0}, -90.0f);
    ASSERT_TRUE(found) << c.name << ": " << found.error().error.to_string();
    // The check before this one is for an error; this one is for a search that ended without
    // finding a place.
    ASSERT_TRUE(*found) << c.name;
    EXPECT_EQ(**found, c.expected) << c.name;
  }
}

TEST(RespawnAtBlock, RulesAnchorsAndForcedPoints) {
  RespawnWorld w([](WorldFixture& f) {
    f.set({0, 32, 0}, bed("south"));
    f.set({6, 32, 0}, anchor("4"));
    f.set({12, 32, 0}, anchor("0"));
    f.set({-6, 32, 0}, "voxelmoor:stone");
  });
  // An anchor with charges where anchors work: found, one charge used.
  SpawnResult<RespawnPosition> at = respawn_at_block(w.context(), IVec3{6, 32, 0}, 0, 0, false, true);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->status, Status::FoundConsumeCharge);
  EXPECT_EQ(at->charges, 3);
  // The centre of the cell north of the anchor, (6, 32, -1).
  EXPECT_EQ(at->position, (std::array<double, 3>{6.5, 32, -0.5}));
  // Forced, the same charged anchor gives plain Found, so no charge is to be used up.
  EXPECT_EQ(respawn_at_block(w.context(), IVec3{6, 32, 0}, 0, 0, true, true)->status, Status::Found);
  EXPECT_EQ(respawn_at_block(w.context(), IVec3{12, 32, 0}, 0, 0, false, true)->status, Status::None);
  w.rules.anchor_works = false;
  EXPECT_EQ(respawn_at_block(w.context(), IVec3{6, 32, 0}, 0, 0, false, true)->status, Status::None);

  // A bed allowed only in the dark, under a bright sky: none, or refused when forced.
  w.rules.bed = BedRuleCondition::WhenDark;
  EXPECT_EQ(respawn_at_block(w.context(), IVec3{0, 32, 0}, 0, 0, false, true)->status, Status::None);
  // Where the unforced call answers None, a forced point turns the same unmet rule into an error.
  at = respawn_at_block(w.context(), IVec3{0, 32, 0}, 0, 0, true, true);
  ASSERT_FALSE(at);
  EXPECT_EQ(at.error().error.to_string(), "forced respawn block rules are not yet supported");
  // Darkness now satisfies WhenDark, so the bed works again with the rules unchanged.
  w.sky_dark = true;
  EXPECT_EQ(respawn_at_block(w.context(), IVec3{0, 32, 0}, 0, 0, false, true)->status, Status::Found);
  EXPECT_EQ(respawn_at_block(w.context(), IVec3{-6, 32, 0}, 0, 0, false, true)->status, Status::None);
}

TEST(RespawnBlockKind, AnchorChargesAndBedNames) {
  // The charge is parsed as a number and must lie in 0 to 4: a plus sign or a leading zero is
  // accepted, 5 and -1 are refused, and a missing property gives the same message as bad text. A
  // block outside the registry is an error, unlike stone, which is registered and merely "other".
  const std::pair<BlockState, std::string> cases[] = {
      {anchor("+4"), "anchor 4"},
      {anchor("04"), "anchor 4"},
      {anchor("0"), "anchor 0"},
      {anchor("+"), "respawn anchor charge is missing or invalid"},
      {anchor("-1"), "respawn anchor charge is missing or invalid"},
      {anchor("5"), "respawn anchor charge is missing or invalid"},
      {block("voxelmoor:respawn_anchor"), "respawn anchor charge is missing or invalid"},
      {bed("east", "voxelmoor:straw_bed"), "straw bed"},
      {bed("east"), "bed"},
      {block("voxelmoor:stone"), "other"},
      {block("voxelmoor:gravel"), "block voxelmoor:gravel is absent from the respawn registry"},
  };
  for (const auto& [state, expected] : cases) {
    RespawnWorld w([&](WorldFixture& f) { f.set({0, 32, 0}, state); });
    const SpawnResult<RespawnBlockKind> kind = respawn_block_kind(w.context(), IVec3{0, 32, 0});
    // Kind, charge and error are folded into one string, so a single table can list every expected
    // outcome.
    std::string got;
    if (!kind) {
      got = kind.error().error.to_string();
    } else if (kind->kind == RespawnBlockKind::Kind::Anchor) {
      got = "anchor " + std::to_string(kind->charges);
    } else if (kind->kind == RespawnBlockKind::Kind::Bed) {
      got = kind->straw_bed ? "straw bed" : "bed";
    } else {
      got = "other";
    }
    EXPECT_EQ(got, expected);
  }
}

TEST(DismountPosition, FloorsDangerAndTrapdoors) {
  RespawnWorld w([](WorldFixture& f) {
    // The ground's top layer is at y 31. The fence and the magma replace blocks of it, while the
    // trapdoors sit on top at 32.
    f.set({3, 31, 0}, "voxelmoor:oak_fence");
    f.set({5, 31, 0}, "voxelmoor:magma_block");
    f.set({7, 32, 0}, respawn_trapdoor("true"));
    f.set({9, 32, 0}, respawn_trapdoor("false"));
    f.set({11, 32, 0}, respawn_trapdoor("maybe"));
  });
  w.tags.block_ids.insert("voxelmoor:oak_fence");
  // Dereferencing the result gives an optional. Empty means the cell is no place to stand, which
  // differs from the error that the malformed trapdoor gives.
  const auto at = [&](IVec3 cell, bool safe) { return dismount_position(w.context(), cell, safe); };
  // Above a 1.5-high fence the floor is half a block up.
  EXPECT_EQ(*at({3, 32, 0}, true), (std::array<double, 3>{3.5, 32.5, 0.5}));
  // Magma below: skipped while only safe places count.
  EXPECT_EQ(*at({5, 32, 0}, true), std::nullopt);
  EXPECT_EQ(*at({5, 32, 0}, false), (std::array<double, 3>{5.5, 32, 0.5}));
  // An open trapdoor is no floor; a closed one is, at its top.
  EXPECT_EQ(*at({7, 32, 0}, true), (std::array<double, 3>{7.5, 32, 0.5}));
  EXPECT_EQ(*at({9, 32, 0}, true), (std::array<double, 3>{9.5, 32.1875, 0.5}));
  const SpawnResult<std::optional<std::array<double, 3>>> bad = at({11, 32, 0}, true);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().error.to_string(), "trapdoor open state is missing or invalid");
  // Inside stone, and outside a border of 4 blocks round the origin.
  EXPECT_EQ(*at({3, 30, 0}, true), std::nullopt);
  // With safety off, the same cell gave a position under the border of 1000 blocks, so here it is
  // the border that refuses it.
  EXPECT_EQ(*dismount_position(w.context(4), IVec3{5, 32, 0}, false), std::nullopt);
}

TEST(RespawnChunkReady, ParkedChunksCountAsLoaded) {
  RespawnWorld w;
  // Extracting the node moves the chunk from the loaded map to the parked one without copying it,
  // and leaves it in just one of the two.
  auto node = w.game.world_mut().chunks.extract(ChunkPos{0, 0});
  w.game.residency.parked_chunks.emplace(ChunkPos{0, 0}, std::move(node.mapped()));
  EXPECT_TRUE(respawn_chunk_ready(w.game.world, w.game.residency, 3, 3));
  // Block reads have to look among the parked chunks too: the ground's top layer is found although
  // (0, 0) is no longer in the loaded map.
  EXPECT_EQ(*spawn_block_state_at(BlockReads(w.game), w.game.residency, IVec3{3, 31, 3}),
            w.fixture.id("voxelmoor:stone"));
  w.game.residency.parked_chunks.clear();
  // With the chunk in neither map, the error names it: block (3, 3) belongs to chunk (0, 0).
  const SpawnResult<const Chunk*> missing = respawn_chunk_ready(w.game.world, w.game.residency, 3, 3);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().missing, (ChunkPos{0, 0}));
}

// A dead player whose death handling finished.
void kill(LoadedGame& game) {
  // Sets the end state directly, without running damage or drops, so that
  // update_respawn_availability can look for a place at once.
  game.survival.death.state = DeathState::Dead;
  game.survival.respawn.player_dead = 1;
  game.survival.respawn.death_drops_done = 1;
  game.survival.health_and_food.health = 0.0f;
}

SavedRespawn saved_at(const LoadedGame& game, IVec3 p, std::string_view dimension = {}) {
  SavedRespawn saved;
  // Without a dimension argument the point lies in the loaded world. The name has to parse, since
  // the result is dereferenced.
  saved.point.dimension = *DimensionId::parse(dimension.empty() ? game.world.world->dimension : dimension);
  saved.point.x = p.x;
  saved.point.y = p.y;
  saved.point.z = p.z;
  return saved;
}

TEST(RespawnBlockPosition, APointInAnotherDimensionFallsBackToTheWorldSpawn) {
  RespawnWorld w;
  spawn_test::set_world_spawn(w.game, IVec3{0, 40, 0}, 0, spawn_test::border(1000));
  // Block 90000 lies in chunk 5625, which is not loaded. If the dimension were not compared first,
  // the lookup would end in a missing-chunk error and not in None.
  ASSERT_TRUE(restore::restore_saved_respawn(w.game.driver, w.game.setup, w.game.survival, w.game.restores,
                                             saved_at(w.game, IVec3{90000, 64, 90000}, "voxelmoor:the_nether")));
  // The reads below are built from the game and not from RespawnWorld, so the registry has to be
  // stored there first.
  w.game.spawn_respawn.respawn_registry = Shared<RespawnBlockTags>::make(w.tags);
  const SpawnResult<RespawnPosition> found = respawn_block_position(RespawnReads(w.game));
  ASSERT_TRUE(found) << found.error().error.to_string();
  EXPECT_EQ(found->status, Status::None);

  kill(w.game);
  update_respawn_availability(RespawnRecords(w.game));
  EXPECT_EQ(w.game.survival.respawn.available, 1);
  // The world spawn was set at height 40, in the air; the choice comes down to 32, on top of the
  // ground.
  EXPECT_EQ(w.game.survival.respawn.world_spawn_choice.position, (IVec3{0, 32, 0}));
}

TEST(RespawnEndToEnd, TheBedOnceItsChunkArrivesThenTheWorldSpawn) {
  testing::WorldSpec spec = BlockGameFixture::standard_spec();
  spec.min_chunk = spec.max_chunk = ChunkPos{0, 0};
  WorldFixture bed_chunk(spec);
  bed_chunk.fill({0, 0, 0}, {15, 31, 15}, "voxelmoor:stone");
  bed_chunk.set({5, 32, 5}, bed("north"));

  RespawnWorld w([](WorldFixture& f) { f.remove_chunk({0, 0}); });
  LoadedGame& game = w.game;
  // The entity slot goes along with the chunk; the import below supplies a new one.
  game.residency.entity_slots.erase(ChunkPos{0, 0});
  spawn_test::set_world_spawn(game, IVec3{10, 40, 12}, 0, spawn_test::border(1000));
  ASSERT_TRUE(restore::restore_saved_respawn(game.driver, game.setup, game.survival, game.restores,
                                             saved_at(game, IVec3{5, 32, 5})));
  game.spawn_respawn.respawn_registry = Shared<RespawnBlockTags>::make(w.tags);
  game.spawn_respawn.respawn_border = spawn_test::border(1000);
  kill(game);

  // The bed's chunk is not there: not available yet, and the chunk is the one named.
  update_respawn_availability(RespawnRecords(game));
  // A missing chunk postpones the decision. Treating it as a missing bed would send the player to
  // the world spawn although the bed may still be there.
  EXPECT_EQ(game.survival.respawn.available, 0);
  EXPECT_EQ(game.survival.death.state, DeathState::Dead);
  const SpawnResult<RespawnPosition> missing = respawn_block_position(RespawnReads(game));
  ASSERT_FALSE(missing);
  ASSERT_TRUE(missing.error().is_missing_chunk());
  // The error tells which chunk to fetch, and the import below uses exactly this position.
  const ChunkPos needed = *missing.error().missing;
  EXPECT_EQ(needed, (ChunkPos{0, 0}));

  ASSERT_TRUE(spawn_chunks::import_initial_spawn_chunks(SpawnChunkImport(game), needed.x, needed.z, bed_chunk.world(),
                                                        EntitySlot::absent(), std::nullopt, std::nullopt));
  w.shape(bed("north"), {ShapeBox{0, 0, 0, 1, 0.5625f, 1}});
  spawn_test::prepare(game);
  update_respawn_availability(RespawnRecords(game));
  EXPECT_EQ(game.survival.respawn.available, 1);
  EXPECT_EQ(game.survival.death.state, DeathState::RespawnAvailable);

  // Yaw 0 facing north tries the east side first.
  bool respawned = false;
  // The return value tells whether the step failed; whether the player came back is reported
  // through respawned.
  ASSERT_TRUE(respawning::step(game, respawned));
  ASSERT_TRUE(respawned);
  // Player positions are relative to the origin, so the origin is added back after the step. The
  // cell east of the bed at x 5 has its centre at 6.5.
  const IVec3& o = game.world.origin;
  EXPECT_EQ((std::array<double, 3>{game.player.position[0] + o.x, game.player.position[1] + o.y,
                                   game.player.position[2] + o.z}),
            (std::array<double, 3>{6.5, 32, 5.5}));
  EXPECT_EQ(game.survival.death.state, DeathState::Alive);

  // The bed is gone: the next death falls back to the world spawn search, inside the border.
  ASSERT_TRUE(w.fixture.set({5, 32, 5}, "voxelmoor:air"));
  spawn_test::prepare(game);
  kill(game);
  update_respawn_availability(RespawnRecords(game));
  // No chunk is missing this time: the bed's cell can be read and holds air, so the search round
  // the world spawn takes over in the same update.
  EXPECT_EQ(game.survival.respawn.available, 1);
  EXPECT_TRUE(game.spawn_respawn.world_spawn_search_active);
  const IVec3 spawn = game.survival.respawn.world_spawn_choice.position;
  EXPECT_EQ(spawn, (IVec3{10, 32, 12}));
  // The box is that of a player standing in the middle of the cell: 0.6 wide, from 0.2 to 0.8, and
  // 1.8 high.
  EXPECT_TRUE(box_within_border(
      *world_border_bounds(spawn_test::border(1000), 0),
      Aabb{{spawn.x + 0.2, spawn.y + 0.0, spawn.z + 0.2}, {spawn.x + 0.8, spawn.y + 1.8, spawn.z + 0.8}}));
  ASSERT_TRUE(respawning::step(game, respawned));
  EXPECT_TRUE(respawned);
  // Coming back at the world spawn clears the saved point, so a later death does not look for the
  // lost bed again.
  EXPECT_FALSE(game.setup.saved_respawn);
  EXPECT_EQ(game.survival.respawn.no_saved_respawn, 1);
}

}  // namespace
}  // namespace loam
