/*
 * Exercises a LoadedGame on small fixture worlds: what creation accepts and derives, how the
 * per-state caches grow, how shared data is copied on write, and how rules such as placement,
 * camera submersion and death act on the finished game. The game tests fill a WorldFixture first
 * and then build the game from it, so fixture edits belong before that step. Later reads go
 * through BlockReads or the game's own fields, and later writes through accessors such as
 * world_mut. Player positions are relative to the game's origin, while block positions are world
 * coordinates. The cache tests need only a BlockStateRegistry.
 */
#include "session/game/state/loaded_game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/uses/pick_block.h"
#include "session/entities/player_mining.h"
#include "session/entities/player_presence.h"
#include "session/game/actions/breaking.h"
#include "session/game/actions/place_handlers.h"
#include "session/game/actions/use_chain.h"
#include "session/game/player/camera_fluid.h"
#include "session/game/player/death.h"
#include "session/game/player/player_survival.h"
#include "session/game/setup/residency_queries.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/tick/falling_blocks.h"
#include "session/game/tick/world_clocks.h"
#include "session/game/world/chest_opening.h"
#include "session/items/tests/inventory_test_support.h"
#include "session/residency/saved_chunk_ticks.h"
#include "testing/breaking_state.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::block;
using testing::chunks_around_origin;
using testing::error_of;
using testing::game_over;
using testing::placement_at;
using testing::WorldFixture;
using testing::WorldSpec;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each refused row spoils one thing, either the bounds or a single placement value, so a failure
// points at the check that let it through.
TEST(LoadedGameCreate, RefusesBadBoundsAndNonFinitePlacements) {
  struct Case {
    const char* name;
    // The top must be strictly greater than min_y: 64 and 64 is refused just like 320 and -64.
    std::int32_t min_y, top;
    PlayerPlacement placement;
    bool accepted;
  };
  PlayerPlacement nan_yaw = placement_at(0, 64, 0);
  nan_yaw.yaw = kNaN;
  PlayerPlacement infinite_speed = placement_at(0, 64, 0);
  infinite_speed.vertical_speed = kInf;
  PlayerPlacement nan_pitch = placement_at(0, 64, 0);
  nan_pitch.pitch = kNaN;
  const Case cases[] = {
      {"equal bounds", 64, 64, placement_at(0, 64, 0), false},
      {"inverted bounds", 320, -64, placement_at(0, 64, 0), false},
      {"usual bounds", -64, 320, placement_at(0, 64, 0), true},
      {"NaN yaw", -64, 320, nan_yaw, false},
      {"NaN pitch", -64, 320, nan_pitch, false},
      {"infinite vertical speed", -64, 320, infinite_speed, false},
      {"infinite x", -64, 320, placement_at(kInf, 64, 0), false},
  };
  for (const Case& c : cases) {
    // The world is moved into create, so each row needs a fixture of its own.
    WorldFixture fixture;
    const Result<LoadedGame> game = LoadedGame::create(std::move(fixture.world()), {}, c.min_y, c.top, c.placement);
    // Bad bounds and bad placements share one message, so only the row name tells which check
    // failed.
    EXPECT_EQ(error_of(game), c.accepted ? testing::kSuccess : "invalid world bounds or player position") << c.name;
  }
}

TEST(LoadedGameCreate, InternsTheDefaultsInOrderKeepingExistingIds) {
  WorldFixture fixture;
  const std::size_t before = fixture.world().block_states.size();  // air and the fill
  // Looked up before the world moves into the game, to prove that creation reuses this id instead
  // of interning stone again.
  const BlockStateId stone = fixture.id("voxelmoor:stone");
  LoadedGame game = game_over(fixture);
  const LoadedWorld& world = *game.world.world;
  EXPECT_EQ(game.blocks.stone, stone);
  EXPECT_EQ(world.block_states.size(), before + 4);  // stone was there; grass, dirt and bricks were not
  EXPECT_EQ(*world.state(game.blocks.grass_block), block("voxelmoor:grass_block", {{"snowy", "false"}}));
  EXPECT_EQ(world.state(game.blocks.air)->name, "voxelmoor:air");
  // Ids grow in the order of interning, so comparing them checks the order in which the defaults
  // were added.
  EXPECT_LT(game.blocks.grass_block, game.blocks.dirt);
  EXPECT_LT(game.blocks.dirt, game.blocks.stone_bricks);
  // The caches are indexed by state id. Each array therefore needs an entry for every state,
  // including those that creation itself has just added.
  EXPECT_EQ(game.states.size(), world.block_states.size());
  EXPECT_EQ(game.states.collision_shapes.size(), world.block_states.size());
  EXPECT_EQ(game.states.stairs_octants.size(), world.block_states.size());
  EXPECT_EQ(game.states.outline_shapes.size(), world.block_states.size());
}

TEST(LoadedGameCreate, StartingState) {
  WorldSpec spec = chunks_around_origin(0);
  spec.fill = "voxelmoor:stone";
  WorldFixture fixture(spec);
  fixture.world().dimension = "voxelmoor:the_nether";
  PlayerPlacement placement = placement_at(1.5f, 64.0f, -2.25f);
  placement.vertical_speed = -10.0f;
  placement.pose = Pose::Crouching;
  LoadedGame game = game_over(fixture, placement, {16, 0, -32});
  EXPECT_TRUE(game.world.is_nether);
  EXPECT_EQ(game.player.position, (std::array<double, 3>{1.5, 64.0, -2.25}));
  // The placement's vertical speed is divided by 20 to give motion per tick: -10 becomes -0.5.
  EXPECT_EQ(game.player.motion[1], -0.5);
  // The eye height starts at the crouching value straight away, with no easing down from a
  // standing height.
  EXPECT_EQ(game.player.view.current_eye_height, 1.27f);
  // This is the float 0.42 widened to double; the double literal 0.42 would not compare equal. The
  // movement speed below keeps float rounding in the same way.
  EXPECT_EQ(game.player.attributes.jump_strength.base, 0.41999998688697815);
  EXPECT_EQ(game.player.attributes.movement_speed.base, static_cast<double>(0.1f));
  EXPECT_EQ(game.residency.indexed_chunks, (std::set<ChunkPos>{{0, 0}}));
  EXPECT_EQ(game.inventory->main[0]->id, "voxelmoor:grass_block");

  const PublishedView& view = *game.published_view();
  EXPECT_EQ(view.attack_bases, (AttackBases{1.0, 4.0}));
  EXPECT_EQ(view.armor, (std::pair{0.0, 0.0}));
  EXPECT_EQ(view.health_and_food, HealthAndFood{});
  EXPECT_EQ(view.held_block_kind, 3u);
  EXPECT_EQ(view.tick_counter, 0u);
  EXPECT_EQ(view.origin, (IVec3{16, 0, -32}));
  EXPECT_FALSE(view.death.has_value());
  // The view shares the inventory object instead of copying it, so the first later edit of the
  // inventory has to clone it.
  EXPECT_TRUE(Shared<PlayerInventory>::same(view.inventory, game.inventory));
}

TEST(LoadedGameCreate, ReadsAirOutsideTheBounds) {
  WorldSpec spec = chunks_around_origin(0);
  spec.fill = "voxelmoor:stone";
  WorldFixture fixture(spec);
  LoadedGame game = game_over(fixture);
  // The lower bound is inclusive and the top exclusive: with layers 0 to 127, y 127 still reads
  // the fill, while 128 and -1 read air.
  EXPECT_EQ(BlockReads(game).block_at({0, 127, 0}), game.blocks.stone);
  EXPECT_EQ(BlockReads(game).block_at({0, 128, 0}), game.blocks.air);
  EXPECT_EQ(BlockReads(game).block_at({0, -1, 0}), game.blocks.air);
  EXPECT_EQ(BlockReads(game).block_at({40, 10, 0}), game.blocks.air);  // no such chunk
}

// Two games made from like fixtures must not replay the same random sequence, and the generators
// inside one game must differ from each other as well.
TEST(LoadedGameCreate, TwoGamesGetDifferentClockSeeds) {
  WorldFixture a, b;
  const LoadedGame first = game_over(a);
  const LoadedGame second = game_over(b);
  EXPECT_NE(first.randoms.world_random.state(), second.randoms.world_random.state());
  EXPECT_NE(first.randoms.player_random.state(), second.randoms.player_random.state());
  EXPECT_NE(first.randoms.player_random.state(), first.randoms.sound_random.state());
  // The fixed generators start from constant states, unlike the world and player generators
  // compared above.
  EXPECT_EQ(first.randoms.fixed[2].state(), 0x5DEECE66CULL);
  EXPECT_EQ(first.randoms.fixed[3].state(), 0x5DEECE66FULL);

  WorldFixture c;
  // Passing the generator in makes creation repeatable. The world generator must still be in its
  // initial state afterwards, so a single draw from it during make would fail the check below.
  const Result<LoadedGame> seeded =
      LoadedGame::make(std::move(c.world()), {}, -64, 320, placement_at(0, 64, 0), Lcg48Random(42));
  ASSERT_TRUE(seeded);
  EXPECT_EQ(seeded->randoms.world_random.state(), Lcg48Random(42).state());
}

TEST(LoadedGameCreate, SavedTicksOfChunksTheWorldLacksAreLeftOut) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedWorld& world = fixture.world();
  world.fluid_ticks[{0, 0}] = {TickRecord{"voxelmoor:water", 1, 2, 3, 5, 0}};
  // Block 112 is 7 * 16, so this tick does lie in chunk (7, 7). It is dropped only because the
  // world has no such chunk.
  world.fluid_ticks[{7, 7}] = {TickRecord{"voxelmoor:water", 112, 2, 112, 5, 0}};
  const std::vector<SavedChunkTicks> kept = loaded_game::collect_saved_ticks(world.fluid_ticks, world);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].pos, (ChunkPos{0, 0}));
  EXPECT_EQ(kept[0].entries, world.fluid_ticks.at({0, 0}));
}

// The low four bits stand for the bottom octants and the high four for the upper ones. The box
// with x 0.5 to 1, y 0.5 to 1 and z 0 to 0.5 fills exactly one octant, bit 5, hence 0x20.
TEST(StateCaches, OctantMasksOfHalfBlockShapes) {
  struct Case {
    const char* name;
    CollisionShape shape;
    // No mask means that the shape does not fall on half-block edges. That differs from mask 0,
    // which is a valid answer for an empty shape.
    std::optional<std::uint8_t> mask;
  };
  const Case cases[] = {
      {"empty", {}, 0},
      {"full", {ShapeBox{0, 0, 0, 1, 1, 1}}, 0xFF},
      {"bottom half", {ShapeBox{0, 0, 0, 1, 0.5f, 1}}, 0x0F},
      {"high-x upper quarter", {ShapeBox{0.5f, 0.5f, 0, 1, 1, 0.5f}}, 0x20},
      {"edge at a quarter", {ShapeBox{0, 0, 0, 1, 0.25f, 1}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(octant_mask(c.shape), c.mask) << c.name;
}

// A bottom slab would fit an octant mask too, so the entry has to depend on the block being stairs
// and not on its shape.
TEST(StateCaches, StairsGetAnOctantEntrySlabsNever) {
  BlockStateRegistry registry;
  const BlockStateId stairs = registry.intern(
      block("voxelmoor:oak_stairs",
            {{"facing", "north"}, {"half", "bottom"}, {"shape", "straight"}, {"waterlogged", "false"}}));
  const BlockStateId slab = registry.intern(block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}}));
  const BlockStateId water = registry.intern(block("voxelmoor:water", {{"level", "0"}}));
  StateCaches caches;
  build_state_caches(caches, registry);
  // The ids index the arrays below, so a wrong size must end the test here.
  ASSERT_EQ(caches.size(), 3u);
  EXPECT_EQ(caches.stairs_octants[stairs].present, 1);
  EXPECT_EQ(caches.stairs_octants[stairs].mask & 0x0F, 0x0F);  // the bottom half is filled
  EXPECT_EQ(caches.stairs_octants[slab].present, 0);
  // The slab counts as water because it is waterlogged, although the block itself is no fluid.
  EXPECT_EQ(caches.fluids[slab].fluid, FluidState::Fluid::Water);
  EXPECT_EQ(caches.fluids[water].fluid, FluidState::Fluid::Water);
  EXPECT_EQ(caches.fluids[stairs].fluid, FluidState::Fluid::None);

  // Later states are appended; known ones are not computed again.
  const std::uint64_t collisionless = caches.collisionless_state_count;
  registry.intern(block("voxelmoor:air"));
  // The second build continues after the three cached states, so the new one lands at index 3.
  build_state_caches(caches, registry);
  EXPECT_EQ(caches.size(), 4u);
  // The total grows by one only if the new state has no collision shape. Revisiting the known
  // states would count the collisionless ones among them again.
  EXPECT_EQ(caches.collisionless_state_count, collisionless + (caches.collision_shapes[3] ? 0 : 1));
}

TEST(StateCaches, TraitsAreClassifiedOncePerStateInIdOrder) {
  BlockStateRegistry registry;
  const BlockStateId chest = registry.intern(block("voxelmoor:trapped_chest", {{"facing", "north"}}));
  const BlockStateId stairs = registry.intern(block("voxelmoor:oak_stairs", {{"facing", "north"}}));
  StateCaches caches;
  build_state_caches(caches, registry);
  // Building the caches reads the registry and must not add states to it.
  ASSERT_EQ(registry.size(), 2u);
  EXPECT_TRUE(registry.traits(chest).is(NamedBlock::TrappedChest));
  // A trapped chest carries its own name as well as the general chest flag, so code that tests the
  // flag covers it too.
  EXPECT_TRUE(registry.traits(chest).has(BlockFlag::Chest));
  EXPECT_TRUE(registry.traits(stairs).has(BlockFlag::Stairs));

  const BlockStateId air = registry.intern(block("voxelmoor:cave_air"));
  const BlockState& air_state = *registry.get(air);
  // Interned after the caches were built: the registry classified it as it was interned.
  EXPECT_TRUE(registry.traits(air).has(BlockFlag::Air));
  // Another build must leave the traits as they were set at interning, equal to a direct
  // classification of the state.
  build_state_caches(caches, registry);
  ASSERT_EQ(registry.size(), 3u);
  EXPECT_EQ(registry.traits(air), block_traits::classify(air_state));
  EXPECT_TRUE(registry.traits(air).is(NamedBlock::CaveAir));
}

TEST(LoadedGameCopyOnWrite, HeldSnapshotsNeverChange) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);

  const LoadedWorld* alone = &game.world_mut();
  EXPECT_EQ(alone, game.world.world.get());  // nobody else holds it: written in place
  const Shared<LoadedWorld> snapshot = game.world.world;
  // The snapshot is a second holder, so world_mut clones the world and points the game at the
  // clone before the write lands. Pointers or references taken from the world earlier still refer
  // to the old one.
  game.world_mut().set_block_state(0, 5, 0, game.blocks.stone);
  EXPECT_FALSE(Shared<LoadedWorld>::same(snapshot, game.world.world));
  EXPECT_EQ(*snapshot->block_state_at(0, 5, 0), game.blocks.air);
  EXPECT_EQ(*game.world.world->block_state_at(0, 5, 0), game.blocks.stone);

  const Shared<PlayerInventory> held = game.inventory;  // the first view holds it as well
  PlayerInventory::make_mut(game.inventory).selected_slot = 4;
  EXPECT_FALSE(Shared<PlayerInventory>::same(held, game.inventory));
  EXPECT_EQ(held->selected_slot, 0);
  // After the clone the game is the sole holder of its inventory, so another make_mut must write
  // in place and keep the address.
  const PlayerInventory* address = game.inventory.get();
  EXPECT_EQ(&PlayerInventory::make_mut(game.inventory), address);

  const Shared<PublishedView> view = game.published_view();
  // A reader that took the view earlier keeps its old game time; the game swaps in a changed copy.
  game.published_view_mut().game_time = 77;
  EXPECT_EQ(view->game_time, 0);
  EXPECT_EQ(game.published_view()->game_time, 77);

  game.heightmaps_mut()[{0, 0}] = Shared<SpawnHeightmaps>::make(SpawnHeightmaps{{}, -64, 0});
  EXPECT_EQ(game.world.heightmaps->at({0, 0})->min_y, -64);
}

TEST(LoadedGameCamera, WaterSurfaceAndLavaSamples) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.set({0, 10, 0}, block("voxelmoor:water", {{"level", "0"}}));
  fixture.set({3, 10, 0}, block("voxelmoor:lava", {{"level", "2"}}));
  fixture.set({5, 10, 0}, "voxelmoor:powder_snow");
  LoadedGame game = game_over(fixture);

  // The sum is made in float and then widened. The surface is tested to the last bit, so working
  // it out in double could shift the expected edge.
  const double surface = static_cast<double>(10.0f + 8.0f / 9.0f);
  EXPECT_FALSE(camera_in_water(BlockReads(game), {0.5, surface, 0.5}));  // exactly at the surface
  // The nearest double below the surface already counts as inside, which leaves no gap at the
  // edge.
  EXPECT_TRUE(camera_in_water(BlockReads(game), {0.5, std::nextafter(surface, 0.0), 0.5}));
  EXPECT_FALSE(camera_in_water(BlockReads(game), {1.5, 10.2, 0.5}));

  const std::array<std::array<double, 3>, 5> none{};
  std::array<std::array<double, 3>, 5> to_lava{};
  // Offsets are added to the camera position: (0.5, y, 2.5) plus (3, 0, -2) gives (3.5, y, 0.5),
  // inside the lava block at (3, 10, 0). The zero offsets sample the camera's own block, which is
  // neither lava nor snow.
  to_lava[2] = {3.0, 0.0, -2.0};
  // Water is found at the camera position itself, so it is reported even when no offset leads
  // elsewhere.
  EXPECT_EQ(camera_in_powder_snow(BlockReads(game), {0.5, 10.2, 0.5}, none), SubmersionKind::Water);
  // Lava of level 2 holds six ninths of a block.
  const double lava_surface = 10.0 + static_cast<double>(6.0f / 9.0f);
  // Lava includes its surface height, whereas water excludes it.
  EXPECT_EQ(camera_in_powder_snow(BlockReads(game), {0.5, lava_surface, 2.5}, to_lava),
            SubmersionKind::Lava);  // exactly at the surface
  EXPECT_EQ(camera_in_powder_snow(BlockReads(game), {0.5, std::nextafter(lava_surface, 11.0), 2.5}, to_lava),
            SubmersionKind::None);
  std::array<std::array<double, 3>, 5> to_snow{};
  // The last offset alone reaches the snow at (5, 10, 0), so all five samples have to be looked
  // at.
  to_snow[4] = {5.0, 0.0, -2.0};
  EXPECT_EQ(camera_in_powder_snow(BlockReads(game), {0.5, 10.9, 2.5}, to_snow), SubmersionKind::PowderSnow);
  // One NaN offset voids the whole answer, although the last sample still lies in the snow.
  to_snow[0] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
  EXPECT_EQ(camera_in_powder_snow(BlockReads(game), {0.5, 10.9, 2.5}, to_snow), SubmersionKind::None);
}

// The last argument shifts the column in x and is not a radius. From (0, 0), -1 passes although
// (1, 1) is not full, while 1 runs into that chunk. The check also reaches one chunk further in z,
// as (0, 1) with -1 meets the missing (-1, 2).
TEST(LoadedGameClient, ChunkColumns) {
  WorldFixture fixture(chunks_around_origin(1));
  fixture.set_status({1, 1}, std::string("voxelmoor:features"));
  LoadedGame game = game_over(fixture);
  EXPECT_FALSE(chunk_column_incomplete(0, 0, *game.world.world, -1));
  EXPECT_FALSE(chunk_column_incomplete(0, 0, *game.world.world, 0));
  EXPECT_TRUE(chunk_column_incomplete(0, 0, *game.world.world, 1));   // (1, 1) is not full
  EXPECT_TRUE(chunk_column_incomplete(0, 1, *game.world.world, -1));  // (-1, 2) is missing
  // The neighbour of INT32_MAX cannot be represented, so the column must count as incomplete
  // instead of wrapping round to the other end.
  EXPECT_TRUE(chunk_column_incomplete(INT32_MAX, 0, *game.world.world, 1));
  EXPECT_TRUE(chunk_column_incomplete(0, INT32_MIN, *game.world.world, 0));
}

TEST(LoadedGameClient, SoundAtThePlayerIsInWorldCoordinates) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture, placement_at(1.5f, 64.0f, -2.25f), {16, 0, -32});
  survival::play_sound_at_player(game.world, game.player, game.queues, "block.note_block.hat");
  const std::vector<SoundRecord> sounds = game.queues.sound_events.take();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].sound.view(), "block.note_block.hat");
  // The sound name is held as a view of the literal, without an allocation.
  EXPECT_FALSE(sounds[0].sound.is_owned());
  // The origin is added to the relative player position: 1.5 + 16 = 17.5 and -2.25 - 32 = -34.25.
  EXPECT_EQ((std::array{sounds[0].x, sounds[0].y, sounds[0].z}), (std::array{17.5, 64.0, -34.25}));
  EXPECT_EQ(sounds[0].volume, 0.5f);
  EXPECT_EQ(sounds[0].pitch, 0.75f);
  // Taking the events empties the queue, so a sound is delivered once.
  EXPECT_TRUE(game.queues.sound_events.take().empty());
}

TEST(LoadedGameClient, PlaceNamedBlockLinksOfThePlaceChain) {
  WorldSpec spec = chunks_around_origin(0);
  spec.fill = "voxelmoor:air";
  WorldFixture fixture(spec);
  // The floor's top layer is y 9, so a block placed on its upper face goes to y 10, level with the
  // player's feet.
  fixture.fill({0, 0, 0}, {15, 9, 15}, "voxelmoor:stone");
  fixture.set({4, 9, 4}, "other:block");  // a block no placement rule classifies
  LoadedGame game = game_over(fixture, placement_at(8.5f, 10.0f, 8.5f));
  PlayerInventory::make_mut(game.inventory).main[0] = testing::plain("voxelmoor:snow_block", 4);
  // Looks up the world on each call, because a placement may have replaced the shared world
  // object.
  const auto name_at = [&](const IVec3& p) { return game.world.world->state(BlockReads(game).block_at(p))->name; };

  // The target is the clicked block plus the face direction: (2, 9, 2) + (0, 1, 0) = (2, 10, 2).
  const BlockHit hit{ItemSlotKind::Main, 0, {2, 9, 2}, {0, 1, 0}};
  // An empty result means that this link did not place anything; on success the slot kind of the
  // hit is returned.
  EXPECT_EQ(place_handlers::place_named_block(game, hit, "voxelmoor:lodestone"), std::nullopt);  // another item
  EXPECT_EQ(name_at({2, 10, 2}), "voxelmoor:air");
  EXPECT_EQ(place_handlers::place_named_block(game, hit, "voxelmoor:snow_block"), ItemSlotKind::Main);
  EXPECT_EQ(game.world.world->state(BlockReads(game).block_at({2, 10, 2}))->properties.size(), 0u);
  EXPECT_EQ(name_at({2, 10, 2}), "voxelmoor:snow_block");

  // The player stands at (8.5, 10, 8.5), so a block at (8, 10, 8) would overlap the player and is
  // refused.
  const BlockHit under_player{ItemSlotKind::Main, 0, {8, 9, 8}, {0, 1, 0}};
  EXPECT_EQ(place_handlers::place_named_block(game, under_player, "voxelmoor:snow_block"), std::nullopt);
  EXPECT_EQ(name_at({8, 10, 8}), "voxelmoor:air");
  // Block x 40 lies in chunk 2, and the fixture holds only chunk 0.
  const BlockHit off_world{ItemSlotKind::Main, 0, {40, 9, 8}, {0, 1, 0}};
  EXPECT_EQ(place_handlers::place_named_block(game, off_world, "voxelmoor:snow_block"), std::nullopt);
  const BlockHit unclassified{ItemSlotKind::Main, 0, {4, 9, 4}, {0, 1, 0}};
  EXPECT_EQ(place_handlers::place_named_block(game, unclassified, "voxelmoor:snow_block"), std::nullopt);
  EXPECT_EQ(name_at({4, 10, 4}), "voxelmoor:air");
}

// The lowest origin a world can have: the first chunk west of which no chunk can be addressed.
TEST(LoadedGameClient, PlaceNamedBlockAtTheLowestOrigin) {
  constexpr std::int32_t kWest = std::numeric_limits<std::int32_t>::min();
  WorldSpec spec = chunks_around_origin(0);
  // Shifting by 4 turns a block coordinate into a chunk coordinate, here -134217728.
  spec.min_chunk = spec.max_chunk = {kWest >> 4, 0};
  WorldFixture fixture(spec);
  fixture.fill({kWest, 0, 0}, {kWest + 15, 9, 15}, "voxelmoor:stone");
  // The player stays at 8.5 relative to the origin. Near this origin neighbouring floats are 128
  // blocks apart, so an absolute float position could not express it.
  LoadedGame game = game_over(fixture, placement_at(8.5f, 10.0f, 8.5f), IVec3{kWest, 0, 0});
  PlayerInventory::make_mut(game.inventory).main[0] = testing::plain("voxelmoor:snow_block", 4);

  const BlockHit hit{ItemSlotKind::Main, 0, {kWest + 2, 9, 2}, {0, 1, 0}};
  EXPECT_EQ(place_handlers::place_named_block(game, hit, "voxelmoor:snow_block"), ItemSlotKind::Main);
  EXPECT_EQ(game.world.world->state(BlockReads(game).block_at({kWest + 2, 10, 2}))->name, "voxelmoor:snow_block");
  // The overlap test has to bring the block and the player into one frame: kWest + 8 is 8 relative
  // to the origin, right under the player.
  const BlockHit under_player{ItemSlotKind::Main, 0, {kWest + 8, 9, 8}, {0, 1, 0}};
  EXPECT_EQ(place_handlers::place_named_block(game, under_player, "voxelmoor:snow_block"), std::nullopt);
}

TEST(LoadedGameDeath, RecordsTheCauseAndThePlaceOnce) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.world().dimension = "voxelmoor:overworld";
  LoadedGame game = game_over(fixture, placement_at(-0.5f, 64.9f, 3.0f), {16, 0, -32});
  game.survival.score = 12;
  death::record_death(PlayerHitRecords(game), DeathCause::Drowning);
  EXPECT_EQ(game.survival.death.state, DeathState::Alive);  // health is still above 0

  game.survival.health_and_food.health = 0.0f;
  game.driver.ticks_completed = 7;
  // Held across the death to show that recording it publishes a changed copy and leaves this view
  // alone.
  const Shared<PublishedView> before = game.published_view();
  death::record_death(PlayerHitRecords(game), DeathCause::Drowning);
  // The record is stamped with the tick after the last completed one, 7 + 1 = 8, and takes over
  // the score of 12.
  EXPECT_EQ(game.survival.death, (DeathRecord{8, 12, DeathCause::Drowning, 0, 0, 0, DeathState::Dead}));
  // The origin is added before rounding down: -0.5 + 16 = 15.5 gives 15, 64.9 gives 64, and 3 - 32
  // gives -29.
  EXPECT_EQ(game.published_view()->last_death, (DeathLocation{"voxelmoor", "overworld", {15, 64, -29}}));
  EXPECT_FALSE(before->last_death.has_value());
  // The player is already dead, so a second cause must not replace the first.
  death::record_death(PlayerHitRecords(game), DeathCause::Lava);
  EXPECT_EQ(game.survival.death.cause, DeathCause::Drowning);

  // Spaces and capitals do not form a valid identifier. The published location is then cleared,
  // not left at the earlier place.
  game.world_mut().dimension = "Not A Dimension";
  death::record_player_location(PlayerHitRecords(game));
  EXPECT_FALSE(game.published_view()->last_death.has_value());
  EXPECT_EQ(game.survival.location_recorded, 1);
}

TEST(LoadedGameClient, SmallSharedOperations) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);

  FallingBlock gravel{FallingBlock::Kind::Gravel, {1.5, 70.0, 2.5}, 1};
  // A drop needs both the block's own drop_item and the world's entity_drops; the cases below
  // switch off one at a time.
  EXPECT_TRUE(falling_blocks::drop_falling_block_item(game.restores, game.items, gravel));
  ASSERT_EQ(game.items.items.size(), 1u);
  EXPECT_EQ(game.items.items[0].stack.id, "voxelmoor:gravel");
  EXPECT_EQ(game.items.items[0].stack.max_stack_size, 64u);
  EXPECT_EQ(game.items.items[0].position, (DVec3{1.5, 70.0, 2.5}));
  gravel.drop_item = 0;
  EXPECT_FALSE(falling_blocks::drop_falling_block_item(game.restores, game.items, gravel));
  gravel.drop_item = 1;
  game.restores.entity_drops = 0;
  EXPECT_FALSE(falling_blocks::drop_falling_block_item(game.restores, game.items, gravel));
  EXPECT_EQ(game.items.items.size(), 1u);

  EXPECT_TRUE(block_traits::classify("voxelmoor:trapped_chest").has(BlockFlag::Chest));
  // The chest flag does not follow from the name's ending: an ender chest lacks it.
  EXPECT_FALSE(block_traits::classify("voxelmoor:ender_chest").has(BlockFlag::Chest));

  // No resident chunk there; in a resident one the banner's block entity gives the stack.
  EXPECT_EQ(banner_pick_stack(game.world, "voxelmoor:white_banner", {100, 64, 0}).value(), std::nullopt);
  // The coordinates must match the picked position (3, 64, 4), as they tie this block entity to
  // the banner.
  const NbtTag banner = testing::Compound{{"id", testing::str("voxelmoor:banner")},
                                          {"x", NbtTag{3}},
                                          {"y", NbtTag{64}},
                                          {"z", NbtTag{4}},
                                          {"CustomName", testing::str("Flag")}};
  // Block entities are stored per chunk as the bytes of an NBT list, so the test has to encode the
  // banner before storing it.
  game.world_mut().block_entities[ChunkPos{0, 0}] = BlockEntityData{
      BlockEntityData::Tag::Buffer, Shared<std::vector<std::uint8_t>>::make(testing::nbt_bytes(
                                        testing::list(TagId::Compound, std::vector<NbtTag>{banner.clone()})))};
  const Result<std::optional<ItemStack>> picked = banner_pick_stack(game.world, "voxelmoor:white_banner", {3, 64, 4});
  // Success with no stack is a valid answer, as for the chunk that is not resident, so both layers
  // are checked before use.
  ASSERT_TRUE(picked && *picked);
  // The stack id comes from the block name passed in, since the block entity only says banner. Its
  // CustomName turns into the namespaced component checked next.
  EXPECT_EQ((*picked)->id, "voxelmoor:white_banner");
  EXPECT_NE((*picked)->components.compound_get("voxelmoor:custom_name"), nullptr);

  game.player.effects.slot(EffectSlotId::Haste).effect = StatusEffect{100, 2, {}, {}};
  game.player.on_ground = 1;
  const MiningParams context = breaking::mining_context(game.player);
  EXPECT_EQ(context.haste, 1);
  EXPECT_EQ(context.haste_amplifier, 2);
  EXPECT_EQ(context.mining_fatigue, 0);
  EXPECT_EQ(context.submerged_mining_speed, 0.2);
  EXPECT_TRUE(context.on_ground);

  EXPECT_FALSE(restore::world_clock_state(game.restores, ResourceId{"voxelmoor", "overworld"}).has_value());
  game.restores.world_clocks = ClockStates{{DimensionId{"voxelmoor", "overworld"}, ClockState{1234, 0.5f, 1.0f, true}}};
  EXPECT_EQ(restore::world_clock_state(game.restores, ResourceId{"voxelmoor", "overworld"}),
            (ClockState{1234, 0.5f, 1.0f, true}));
  // Clocks are matched by the full dimension id, so another path in the same namespace finds
  // nothing.
  EXPECT_FALSE(restore::world_clock_state(game.restores, ResourceId{"voxelmoor", "day"}).has_value());
}

}  // namespace
}  // namespace loam
