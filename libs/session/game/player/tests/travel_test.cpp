#include "session/entities/travel.h"

#include <gtest/gtest.h>

#include <functional>

#include "session/game/player/player_travel.h"
#include "session/game/state/loaded_game.h"
#include "session/items/tests/item_test_support.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;

const double kTravelHalf = static_cast<double>(0.3f);
const double kDrop = static_cast<double>(0.98f);

BlockWorld stone_floor() {
  BlockWorld world;
  for (int x = -8; x <= 8; ++x) {
    for (int z = -8; z <= 8; ++z) world.set_block({x, 0, z}, BlockKind::of(BlockKind::kStone));
  }
  return world;
}

TravelEnvironment environment(const BlockShapeSource& shapes, TravelSurface* surface = nullptr) {
  TravelEnvironment env{shapes};
  env.surface = surface;
  return env;
}

// The saved world's side of a move over the block fixture's stone (top at y 31), taken once the
// blocks are built.
struct SavedSurface {
  BlockGameFixture fx;
  TravelSurface surface;
  BlockShapeSource shapes;

  explicit SavedSurface(const std::function<void(testing::WorldFixture&)>& build = {})
      : fx(build),
        surface(TravelRecords(fx.game()), TravelValues{}),
        shapes(movement::saved_shape_source(surface.context())) {}
  TravelEnvironment env() { return environment(shapes, &surface); }
};

// A ladder column at x 0, z 0 from y 32 to 40 on a stone wall to its south.
void ladder_on_wall(testing::WorldFixture& w) {
  w.fill({0, 32, 1}, {0, 40, 1}, "voxelmoor:stone");
  w.fill({0, 32, 0}, {0, 40, 0}, block("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "false"}}));
}

TEST(LandMove, StandingStillEndsEveryTickAtTheSameDownwardVelocity) {
  const BlockWorld world = stone_floor();
  const BlockShapeSource shapes = movement::demo_shape_source(world);
  TravelMotion motion{{0.5, 1.0, 0.5}, {0.0, 0.0, 0.0}, 0, true};
  for (int tick = 0; tick < 3; ++tick) {
    const TravelResult result = travel::land_move(motion, TravelInput{}, TravelValues{}, environment(shapes));
    EXPECT_EQ(result.movement, (DVec3{0.0, 0.0, 0.0})) << tick;
    EXPECT_DOUBLE_EQ(motion.velocity[1], -0.08 * kDrop) << tick;
    EXPECT_EQ(motion.position[1], 1.0);
  }
  EXPECT_TRUE(motion.on_ground) << "the clipped fall keeps the landed flag";
}

TEST(LandMove, SlipperinessSetsTheGroundDragOnlyInTheSavedWorld) {
  SavedSurface saved;
  const std::pair<float, double> cases[] = {{0.6f, 0.546000063419342}, {0.98f, static_cast<double>(0.98f * 0.91f)}};
  for (const auto& [slipperiness, drag] : cases) {
    TravelValues values;
    values.slipperiness = slipperiness;
    TravelMotion motion{{0.5, 32.0, 0.5}, {0.0, -0.0784, 0.25}, 0, true};
    travel::land_move(motion, TravelInput{}, values, saved.env());
    EXPECT_DOUBLE_EQ(motion.velocity[2], 0.25 * drag) << slipperiness;
    EXPECT_EQ(saved.fx.game().player_phases.wanted_motion.value_or(DVec3{})[2], 0.25)
        << "the wanted motion reaches the tick";
  }
  // On ice the walking speed is scaled by 0.21600002f / f^3.
  TravelValues ice;
  ice.slipperiness = 0.98f;
  TravelMotion still{{0.5, 32.0, 0.5}, {0.0, -0.0784, 0.0}, 0, true};
  TravelInput forward;
  forward.forward = 1.0f;
  travel::land_move(still, forward, ice, saved.env());
  const float speed = 0.1f * (0.21600002f / (0.98f * 0.98f * 0.98f));
  EXPECT_DOUBLE_EQ(still.velocity[2],
                   static_cast<double>(speed) * static_cast<double>(0.98f) * static_cast<double>(0.98f * 0.91f));
  // The demo world always walks on 0.6f.
  const BlockWorld world = stone_floor();
  const BlockShapeSource shapes = movement::demo_shape_source(world);
  TravelMotion demo{{0.5, 1.0, 0.5}, {0.0, -0.0784, 0.25}, 0, true};
  travel::land_move(demo, TravelInput{}, ice, environment(shapes));
  EXPECT_DOUBLE_EQ(demo.velocity[2], 0.25 * 0.546000063419342);
}

TEST(LandMove, ASprintJumpLiftsToTheJumpPowerAndPushesForward) {
  const BlockWorld world = stone_floor();
  const BlockShapeSource shapes = movement::demo_shape_source(world);
  TravelMotion motion{{0.5, 1.0, 0.5}, {0.0, -0.0784, 0.0}, 0, true};
  TravelInput input;
  input.jump = 1;
  input.sprinting = 1;
  const TravelResult result = travel::land_move(motion, input, TravelValues{}, environment(shapes));
  EXPECT_DOUBLE_EQ(result.movement[1], static_cast<double>(0.42f));
  EXPECT_DOUBLE_EQ(result.movement[2], 0.2) << "yaw 0 faces +z";
  EXPECT_DOUBLE_EQ(motion.velocity[1], (static_cast<double>(0.42f) - 0.08) * kDrop);
  EXPECT_EQ(motion.jump_cooldown, 10);
  EXPECT_FALSE(motion.on_ground);
  // Holding jump in the air counts the cooldown down and does not jump again.
  travel::land_move(motion, input, TravelValues{}, environment(shapes));
  EXPECT_EQ(motion.jump_cooldown, 9);
  input.jump = 0;
  travel::land_move(motion, input, TravelValues{}, environment(shapes));
  EXPECT_EQ(motion.jump_cooldown, 0);
}

TEST(LandMove, LaddersHoldTheFallAndWalkingIntoThemClimbs) {
  SavedSurface ladder(ladder_on_wall);

  // Falling past a ladder is held at 0.15f per tick.
  TravelMotion falling{{0.5, 37.0, 0.5}, {0.0, -0.5, 0.0}, 0, false};
  EXPECT_DOUBLE_EQ(travel::land_move(falling, TravelInput{}, TravelValues{}, ladder.env()).movement[1],
                   static_cast<double>(-0.15f));
  // Holding the sneak key on a ladder stops the slide.
  TravelEnvironment holding = ladder.env();
  holding.descend = true;
  TravelMotion held{{0.5, 37.0, 0.5}, {0.0, -0.5, 0.0}, 0, false};
  EXPECT_EQ(travel::land_move(held, TravelInput{}, TravelValues{}, holding).movement[1], 0.0);

  // Walking into the ladder sets 0.2 before gravity and drag, so the next tick rises by 0.1176.
  TravelMotion walking{{0.5, 32.0, 0.45}, {0.0, -0.0784, 0.15}, 0, true};
  travel::land_move(walking, TravelInput{}, TravelValues{}, ladder.env());
  EXPECT_DOUBLE_EQ(walking.velocity[1], (0.2 - 0.08) * kDrop);
  EXPECT_DOUBLE_EQ(travel::land_move(walking, TravelInput{}, TravelValues{}, ladder.env()).movement[1],
                   (0.2 - 0.08) * kDrop);

  // Away from the ladder the same fall is not held.
  TravelMotion free_fall{{4.5, 37.0, 4.5}, {0.0, -0.5, 0.0}, 0, false};
  EXPECT_LT(travel::land_move(free_fall, TravelInput{}, TravelValues{}, ladder.env()).movement[1], -0.15);
}

TEST(BackOffFromEdge, HoldsASneakingPlayerOverTheBlock) {
  BlockWorld world;
  world.set_block({0, 0, 0}, BlockKind::of(BlockKind::kStone));
  const BlockShapeSource shapes = movement::demo_shape_source(world);
  // Standing on the east edge: the box overlaps the block by 0.1.
  const Aabb box = movement::player_box({1.0 + kTravelHalf - 0.1, 1.0, 0.5}, 1.8f);
  const auto back_off = [&](const DVec3& m, bool on_ground, double fall, bool flag) {
    return travel::back_off_from_edge(box, m, on_ground, fall, 0.6f, flag, shapes);
  };
  const DVec3 east = back_off({0.3, 0.0, 0.0}, true, 0.0, true);
  EXPECT_NEAR(east[0], 0.05, 1e-9) << "shortened in steps of 0.05";
  EXPECT_FALSE(movement::box_is_free(
      Aabb{{box.min[0] + east[0], 0.4, box.min[2]}, {box.max[0] + east[0], 1.0, box.max[2]}}, shapes))
      << "the box still stands over the block";
  EXPECT_EQ(back_off({-0.3, 0.0, 0.0}, true, 0.0, true)[0], -0.3) << "moving back over the block";
  EXPECT_EQ(back_off({0.3, 0.0, 0.0}, true, 0.0, false)[0], 0.3) << "without the back-off flag";
  EXPECT_EQ(back_off({0.3, 0.1, 0.0}, true, 0.0, true)[0], 0.3) << "moving up";
  EXPECT_EQ(back_off({0.3, 0.0, 0.0}, false, 0.7, true)[0], 0.3) << "falling for a step height already";

  // At the very edge a small step toward the drop goes to 0 at once.
  const Aabb at_edge = movement::player_box({1.0 + kTravelHalf - 0.01, 1.0, 0.5}, 1.8f);
  EXPECT_EQ(travel::back_off_from_edge(at_edge, {0.04, 0.0, 0.0}, true, 0.0, 0.6f, true, shapes)[0], 0.0);

  // A full block one step (0.5) below the edge keeps the player free to walk down.
  BlockWorld stairs;
  stairs.set_block({0, 0, 0}, BlockKind::of(BlockKind::kStone));
  stairs.set_block({1, -1, 0}, BlockKind::of(BlockKind::kStone));
  const Aabb on_slab = movement::player_box({0.65, 0.5, 0.5}, 1.8f);
  EXPECT_EQ(travel::back_off_from_edge(on_slab, {0.3, 0.0, 0.0}, true, 0.0, 0.6f, true,
                                       movement::demo_shape_source(stairs))[0],
            0.3);
}

TEST(LandMove, ASneakingPlayerStopsAtTheEdge) {
  BlockWorld world;
  world.set_block({0, 0, 0}, BlockKind::of(BlockKind::kStone));
  const BlockShapeSource shapes = movement::demo_shape_source(world);
  TravelEnvironment env = environment(shapes);
  env.descend = true;
  TravelMotion motion{{0.5, 1.0, 0.5}, {0.0, -0.0784, 0.0}, 0, true};
  TravelInput forward;
  forward.forward = 1.0f;
  for (int tick = 0; tick < 40; ++tick) travel::land_move(motion, forward, TravelValues{}, env);
  EXPECT_EQ(motion.position[1], 1.0);
  EXPECT_LT(motion.position[2] - kTravelHalf, 1.0) << "still over the block";
}

TEST(Flight, SpectatorsPassThroughBlocksAndCreativeFlyersDoNot) {
  BlockWorld world = stone_floor();
  world.set_block({0, 1, 1}, BlockKind::of(BlockKind::kStone));
  const BlockShapeSource shapes = movement::demo_shape_source(world);
  TravelMotion spectator{{0.5, 1.0, 0.5}, {0.0, 0.0, 1.0}, 3, true};
  const TravelResult passed = travel::spectator_flight(spectator, TravelInput{}, false, 0.05f, 0.1f);
  EXPECT_EQ(passed.movement[2], 1.0);
  EXPECT_EQ(spectator.position[2], 1.5);
  EXPECT_FALSE(spectator.on_ground);
  EXPECT_EQ(spectator.jump_cooldown, 0);
  EXPECT_DOUBLE_EQ(spectator.velocity[2], 0.546000063419342) << "the ground drag of the tick it started on";

  TravelMotion flyer{{0.5, 1.0, 0.5}, {0.0, 0.0, 1.0}, 0, false};
  const TravelResult stopped = travel::creative_flight(flyer, TravelInput{}, TravelValues{}, environment(shapes));
  EXPECT_NEAR(stopped.movement[2], 1.0 - 0.5 - kTravelHalf, 1e-12);
  EXPECT_TRUE(stopped.hard_collision) << "blocked with no input";
  EXPECT_EQ(flyer.velocity[2], 0.0);
  // Jump lifts by fly speed x 3 and the damping is 0.6.
  TravelInput up;
  up.jump = 1;
  TravelMotion rising{{0.5, 3.0, 0.5}, {0.0, 0.0, 0.0}, 0, false};
  travel::creative_flight(rising, up, TravelValues{}, environment(shapes));
  EXPECT_DOUBLE_EQ(rising.velocity[1], static_cast<double>(0.05f * 3.0f) * 0.6);
}

// A spectator that starts its sprint on the ground moves by the world's factor; one in the air by its
// flying speed alone, whichever world it is in.
TEST(Flight, TheSprintingSpectatorsGroundFactorIsTheWorldsRule) {
  BlockWorld world = stone_floor();
  const BlockShapeSource shapes = movement::demo_shape_source(world);
  const TravelEnvironment env = environment(shapes);
  TravelValues values;
  values.variant = TravelMode::Spectator;
  values.input.forward = 1.0f;
  values.input.sprinting = 1;
  const auto moved = [&](bool on_ground, const travel::TravelRules& rules) {
    TravelMotion motion{{0.5, 1.0, 0.5}, {0.0, 0.0, 0.0}, 0, on_ground};
    return travel::travel_in_mode(motion, values, env, nullptr, rules).movement;
  };
  const travel::TravelRules demo{.spectator_sprint_factor = 0.13f};
  const std::array<double, 3> saved_ground = moved(true, travel::TravelRules{});
  const std::array<double, 3> demo_ground = moved(true, demo);
  EXPECT_NE(saved_ground, demo_ground);
  EXPECT_GT(saved_ground[2], demo_ground[2]);
  EXPECT_EQ(moved(false, travel::TravelRules{}), moved(false, demo));
}

TEST(FluidMove, SwimmingAndClimbingOutOfWater) {
  const auto wall = [](testing::WorldFixture& w) { w.set({0, 32, 1}, "voxelmoor:stone"); };
  FluidTravel water;
  water.height = 0.8;

  // Pressing against a wall one block high whose top is dry: out at 0.3f.
  SavedSurface dry(wall);
  TravelMotion pressing{{0.5, 32.0, 0.6}, {0.0, 0.0, 0.2}, 0, true};
  travel::fluid_move(pressing, TravelInput{}, TravelValues{}, water, dry.env());
  EXPECT_DOUBLE_EQ(pressing.velocity[1], static_cast<double>(0.3f));
  // Water above the wall keeps the player in.
  SavedSurface wet([&](testing::WorldFixture& w) {
    wall(w);
    w.set({0, 33, 1}, block("voxelmoor:water", {{"level", "0"}}));
  });
  TravelMotion kept{{0.5, 32.0, 0.6}, {0.0, 0.0, 0.2}, 0, true};
  travel::fluid_move(kept, TravelInput{}, TravelValues{}, water, wet.env());
  EXPECT_LT(kept.velocity[1], 0.0);

  // Looking steeply down while swimming sinks with the factor 0.085.
  FluidTravel diving = water;
  diving.swimming = true;
  diving.look_y = -0.5;
  TravelMotion swimmer{{0.5, 37.0, 0.5}, {0.0, 0.0, 0.0}, 0, false};
  travel::fluid_move(swimmer, TravelInput{}, TravelValues{}, diving, dry.env());
  // The pull toward the look, the water drag 0.8f, then a sixteenth of gravity.
  EXPECT_DOUBLE_EQ(swimmer.velocity[1], (-0.5 * 0.085) * static_cast<double>(0.8f) - 0.08 / 16.0);
}

TEST(FallingBlockTravel, AnUpwardColumnLiftsUpToItsLimit) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.fill({0, 32, 0}, {0, 40, 0}, block("voxelmoor:bubble_column", {{"drag", "false"}}));
    w.fill({0, 41, 0}, {0, 42, 0}, block("voxelmoor:water", {{"level", "0"}}));
  });
  LoadedGame& game = fx.game();
  const MovementQueryContext context = movement_query_context(BlockReads(game));
  const FluidQueryContext fluids = fluid_query_context(BlockReads(game));
  // Held still by the column inside one cell it gains 0.06; rising through several it stops at 0.7.
  const std::pair<double, double> cases[] = {{0.04, 0.06 * kDrop}, {0.74, 0.7 * kDrop}};
  for (const auto& [start, expected] : cases) {
    FallingBlock sand;
    sand.position = {0.5, 35.01, 0.5};
    sand.motion = {0.0, start, 0.0};
    travel::BubbleContactsSlot slot;
    const FallingBlockStep step =
        travel::falling_block(sand, game.world.origin, movement::saved_shape_source(context), &fluids, slot);
    ASSERT_TRUE(slot.has_value() && slot->has_value()) << start;
    EXPECT_FALSE(step.landed);
    EXPECT_DOUBLE_EQ(sand.motion[1], expected) << start;
  }
  // Landing on the stone floor.
  FallingBlock gravel;
  gravel.position = {4.5, 32.02, 4.5};
  gravel.motion = {0.0, -0.5, 0.0};
  travel::BubbleContactsSlot slot;
  const FallingBlockStep step =
      travel::falling_block(gravel, game.world.origin, movement::saved_shape_source(context), &fluids, slot);
  EXPECT_TRUE(step.landed && step.vertical_collision);
  EXPECT_DOUBLE_EQ(gravel.position[1], 32.0);
  EXPECT_EQ(gravel.motion[1], 0.0);
}

// A player in enchanted boots falling onto the stone floor of the fixture world; the game holds the
// boots' enchantment unless `registry` says otherwise.
struct LandingGame {
  BlockGameFixture fixture;
  LoadedGame& game = fixture.game();

  explicit LandingGame(bool registry = true)
      : fixture(testing::BlockGameData::with_tables([registry](WorldTables& t) {
          if (registry) t.enchantments = boots_registry();
        })) {
    game.inventory.make_mut().armor[3] =
        testing::checked_stack("voxelmoor:iron_boots", testing::snbt("{'voxelmoor:enchantments':{'x:sure':1}}"));
    game.player.position = {0.5, 32.2, 0.5};
    game.player.motion = {0.0, -0.5, 0.0};
    game.player.fall_distance = 3.0;
  }
  static Shared<EnchantmentRegistry> boots_registry() {
    LocationEffect sure;
    sure.kind = LocationEffect::Kind::Attribute;
    sure.attribute = ResourceId{"voxelmoor", "movement_efficiency"};
    sure.id = ResourceId{"x", "sure"};
    sure.amount = LevelBasedValue::constant(0.5f);
    LocationEffects effects;
    effects.definition.slot_groups = {"feet"};
    effects.effects.push_back(ConditionalLocationEffect{std::move(sure), std::nullopt});
    EnchantmentRegistry registry;
    const ResourceId id{"x", "sure"};
    registry.definitions.insert_or_assign(id, effects.definition);
    registry.item_damage.insert_or_assign(id, std::vector<ItemDamageEffect>{});
    registry.location_effects.insert_or_assign(id, std::move(effects));
    return Shared<EnchantmentRegistry>::make(std::move(registry));
  }
};

TEST(LandingEffects, ALandingRunsTheLocationEffectsForTheBlockBelow) {
  LandingGame g;
  travel::player_travel(TravelRecords(g.game), TravelValues{});
  EXPECT_EQ(g.game.player.on_ground, 1);
  EXPECT_TRUE(g.game.messages.status.empty()) << g.game.messages.status.front();
  ASSERT_EQ(g.game.location_effects.state.active_effects.size(), 1u);
  EXPECT_EQ(g.game.player.values.movement_efficiency, std::optional<double>(0.5));

  // Without a fall nothing is evaluated.
  LandingGame still;
  still.game.player.fall_distance = 0.0;
  travel::player_travel(TravelRecords(still.game), TravelValues{});
  EXPECT_TRUE(still.game.location_effects.state.active_effects.empty());
}

TEST(LandingEffects, AFailedLandingEvaluationIsReportedAndClearsTheState) {
  LandingGame g(false);
  g.game.location_effects.state.last_equipment[2] = g.game.inventory->armor[3];
  travel::player_travel(TravelRecords(g.game), TravelValues{});
  // The movement values recomputed after it warn too: the boots' enchantment is unknown now.
  ASSERT_FALSE(g.game.messages.status.empty());
  EXPECT_EQ(g.game.messages.status.front(), "player landing enchantment: location enchantment registry is unavailable");
  EXPECT_FALSE(g.game.location_effects.state.last_equipment[2].has_value());
}

}  // namespace
}  // namespace loam
