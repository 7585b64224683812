/*
 * Runs the player's part of a tick on small hand-built worlds or bare state, one phase at a time
 * and then through whole ticks. A phase takes input from player_phases, so a test that calls one
 * alone writes the contacts, movement or oxygen bonus there itself. Results come back through
 * player and survival state and through queues read with take(). Where a test checks random draws,
 * a second generator with the same state is drawn in step, so an added or dropped draw shows as a
 * mismatch. The end-to-end tests call LoadedGame::tick, which also exercises the phases together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "session/entities/item_drops.h"
#include "session/entities/player_phase_state.h"
#include "session/game/player/breathing.h"
#include "session/game/player/bubble_push.h"
#include "session/game/setup/player_restore.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/tick/contacts.h"
#include "session/game/tick/movement_prep.h"
#include "session/game/tick/status_effects.h"
#include "session/game/tick/travel_phase.h"
#include "session/game/tick/upkeep.h"
#include "testing/breaking_state.h"

namespace loam {
namespace {

using testing::game_over;
using testing::WorldFixture;

// Where the player, standing at (0.5, 64, 0.5), is in a fluid: not at all, at the feet (the source
// block in y 64 reaches up to 64.89) or over the eyes at 65.62 (sources in y 64 to 66).
enum class Immersion : std::uint8_t { None, Feet, OverTheEyes };

// The fixture must stay declared before the game: members are built in declaration order, and the
// game's initializer calls make, which writes fluid blocks into the fixture.
struct PhaseGame {
  WorldFixture fixture;
  LoadedGame game;

  explicit PhaseGame(Immersion immersion = Immersion::None, std::string_view fluid = "voxelmoor:water")
      : game(make(immersion, fluid)) {}
  // The health the hits so far took from a full bar.
  float health_lost() const { return 20.0f - game.survival.health_and_food.health; }
  // Runs while `game` is still being built, so it may touch the fixture but not `game`. The blocks
  // go in before game_over, so the game starts with the fluid in place.
  LoadedGame make(Immersion immersion, std::string_view fluid) {
    const BlockState source = testing::block(fluid, {{"level", "0"}});
    if (immersion != Immersion::None) fixture.set({0, 64, 0}, source);
    if (immersion == Immersion::OverTheEyes) fixture.set({0, 65, 0}, source).set({0, 66, 0}, source);
    return game_over(fixture);
  }
};

// Pushes the player once from the column block (4, 60, -2). At the top of a column the speed caps
// are higher and surface records are queued, while the fall distance stays; inside the column the
// fall distance is cleared and nothing is queued.
TEST(BubbleColumnPush, CapsAndSurfaceRecords) {
  struct Case {
    bool drag_down, at_top;
    double vy, expected;
    bool fall_cleared;
  };
  // The rows that start at 0.0 show the bare step inside a column: 0.06 up or 0.03 down. With it
  // 0.65 would reach 0.71 and -0.29 would reach -0.32, so the results 0.7 and -0.3 are the caps.
  // At the top the caps are 1.8 and -0.9.
  for (const Case& c : {Case{false, false, 0.65, 0.7, true}, Case{false, true, 1.75, 1.8, false},
                        Case{false, false, 0.0, 0.06, true}, Case{true, true, -0.88, -0.9, false},
                        Case{true, false, -0.29, -0.3, true}, Case{true, false, 0.0, -0.03, true}}) {
    PhaseGame g;
    g.game.player.motion[1] = c.vy;
    g.game.player.fall_distance = 3.0;
    g.game.driver.ticks_completed = 9;
    // Both copies are taken before the push, so they stand at the state the push starts from. The
    // effects copy proves that nothing was drawn there, and the world copy predicts the first
    // draw.
    Lcg48Random world = g.game.randoms.world_random;
    Lcg48Random effects = g.game.randoms.effects_random;
    bubble_push::push(PlayerHitRecords(g.game), c.drag_down, c.at_top, IVec3{4, 60, -2});
    // The surface effects draw from the world random, never the effects random.
    EXPECT_EQ(g.game.randoms.effects_random.next_double(), effects.next_double());
    EXPECT_NEAR(g.game.player.motion[1], c.expected, 1e-12) << c.vy;
    EXPECT_EQ(g.game.player.fall_distance, c.fall_cleared ? 0.0 : 3.0) << c.vy;
    std::vector<BubbleSurface> surfaces = g.game.queues.bubble_surfaces.take();
    // This has to be an ASSERT, because surfaces[0] is indexed next. The four records are two
    // pairs, a splash followed by bubbles.
    ASSERT_EQ(surfaces.size(), c.at_top ? 4u : 0u);
    if (c.at_top) {
      // The first world draw is the x offset inside the block, so the order of the draws matters
      // and not just their number.
      EXPECT_EQ(surfaces[0].x, 4 + world.next_double());
    }
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
      EXPECT_EQ(surfaces[i].kind, i % 2 == 0 ? SurfaceBurst::Splash : SurfaceBurst::Bubbles);
      // Nine ticks are completed, so the push belongs to tick 10 and its records carry that
      // number.
      EXPECT_EQ(surfaces[i].stamp, 10u);
      // The records lie on the top face of the block: 60 + 1. The x and z offsets are in [0, 1)
      // and are added to the block corner, so z runs from -2 up to, but not including, -1.
      EXPECT_EQ(surfaces[i].y, 61.0);
      EXPECT_GE(surfaces[i].x, 4.0);
      EXPECT_LT(surfaces[i].x, 5.0);
      EXPECT_GE(surfaces[i].z, -2.0);
      EXPECT_LT(surfaces[i].z, -1.0);
    }
  }
}

// Breathing with the eyes in water unless `dry`; the oxygen bonus 0 unless given.
struct BreathCase {
  const char* name;
  std::int32_t air;
  bool eyes_in_water;
  std::optional<EffectSlotId> effect;
  // Cast to GameMode in the test; 1 is the creative row.
  std::uint8_t game_mode;
  float health;
  std::int32_t expected;
};

// Each row runs the phase once from the given air. The refill step is 4, as 200 to 204 shows, and
// it stops at 300, so 298 does not become 302.
TEST(Breathing, AirTable) {
  for (const BreathCase& c : {
           BreathCase{"out of water refills to 300, not 302", 298, false, {}, 0, 20.0f, 300},
           BreathCase{"under water drops", 300, true, {}, 0, 20.0f, 299},
           BreathCase{"conduit power refills", 200, true, EffectSlotId::ConduitPower, 0, 20.0f, 204},
           BreathCase{"only the nautilus freezes", 200, true, EffectSlotId::BreathOfTheNautilus, 0, 20.0f, 200},
           BreathCase{"creative refills", 200, true, {}, 1, 20.0f, 204},
           BreathCase{"a dead player keeps the air", 200, true, {}, 0, 0.0f, 200},
       }) {
    // The dry row still has water at the feet, which shows that breathing goes by the eyes and not
    // by touching water.
    PhaseGame g(c.eyes_in_water ? Immersion::OverTheEyes : Immersion::Feet);
    g.game.survival.health_and_food.air = c.air;
    g.game.survival.health_and_food.health = c.health;
    g.game.player.game_mode = static_cast<GameMode>(c.game_mode);
    // Without an oxygen bonus no drop is left to chance, so the row that goes from 300 to 299 is
    // exact.
    g.game.player_phases.oxygen_before_refresh = 0.0;
    if (c.effect) g.game.player.breathing.slot(*c.effect).effect = StatusEffect{100, 0, {}, {}};
    breathing::run(g.game);
    EXPECT_EQ(g.game.survival.health_and_food.air, c.expected) << c.name;
  }
}

// First checks that the oxygen bonus makes each drop a matter of chance, then follows the air
// across the drowning point.
TEST(Breathing, OxygenBonusDrawsAndDrowning) {
  PhaseGame g(Immersion::OverTheEyes);
  g.game.player_phases.oxygen_before_refresh = 3.0;
  // The same seed goes to the player's generator and to the mirror, so both see the same sequence
  // as long as the phase draws one double a run.
  g.game.randoms.player_random = Lcg48Random(77);
  Lcg48Random mirror(77);
  std::int32_t expected = 300;
  for (int i = 0; i < 40; ++i) {
    // A bonus of 3 lets the air drop with a chance of 1 / (3 + 1) = 0.25.
    if (mirror.next_double() < 0.25) --expected;
    breathing::run(g.game);
  }
  EXPECT_EQ(g.game.survival.health_and_food.air, expected);
  // Guards the comparison above: if none of the 40 draws were below 0.25, a phase that ignored the
  // drop would pass as well.
  EXPECT_LT(expected, 300);

  // At -19 the next drop drowns: air 0, 2.0 damage and eight bubbles from the effects generator.
  g.game.player_phases.oxygen_before_refresh = 0.0;
  g.game.survival.health_and_food.air = -19;
  g.game.randoms.effects_random = Lcg48Random(5);
  breathing::run(g.game);
  EXPECT_EQ(g.game.survival.health_and_food.air, 0);
  EXPECT_EQ(g.health_lost(), 2.0f);
  EXPECT_EQ(g.game.survival.death.state, DeathState::Alive);
  EXPECT_EQ(g.game.queues.bubble_particles.take().size(), 8u);
  Lcg48Random used(5);
  // Eight bubbles take six doubles each, 48 in all. Comparing the next long then shows that both
  // generators stand at the same point.
  for (int i = 0; i < 48; ++i) (void)used.next_double();
  EXPECT_EQ(g.game.randoms.effects_random.next_long(), used.next_long());
  // Drowning restarts the air at 0 and not at 300, so the next drop gives -1 and the player is
  // again on the way to -20.
  breathing::run(g.game);
  EXPECT_EQ(g.game.survival.health_and_food.air, -1);
}

// One run of the phase with the fire timer set: the timer moves, and a burn is dealt on some of
// its values. The second half follows the underwater vision counter.
TEST(Breathing, BurningAndWaterVision) {
  struct Case {
    const char* name;
    std::int16_t fire;
    bool lava;
    std::uint64_t ticks_completed;
    std::uint8_t game_mode;
    float lost;
    std::int16_t after;
  };
  // The timer at 40 burns and at 39 does not, though both count down by one. Standing in lava
  // suppresses the burn at 20, except on the first tick, where the same setup loses 1.0. The
  // creative timer ends at 1 and not at 99.
  for (const Case& c : {
           Case{"at 40 outside lava", 40, false, 5, 0, 1.0f, 39},
           Case{"at 39", 39, false, 5, 0, 0.0f, 38},
           Case{"at 20 in lava", 20, true, 5, 0, 0.0f, 19},
           Case{"in lava on the first tick", 20, true, 0, 0, 1.0f, 19},
           // The burn is dealt, and a creative player takes none of it.
           Case{"creative", 100, false, 5, 1, 0.0f, 1},
       }) {
    // Feet puts the lava source in the cell the player stands in; the rows without lava get no
    // fluid at all.
    PhaseGame g(c.lava ? Immersion::Feet : Immersion::None, "voxelmoor:lava");
    g.game.player.fire_ticks = c.fire;
    g.game.player.game_mode = static_cast<GameMode>(c.game_mode);
    g.game.driver.ticks_completed = c.ticks_completed;
    breathing::run(g.game);
    EXPECT_EQ(g.health_lost(), c.lost) << c.name;
    EXPECT_EQ(g.game.player.fire_ticks, c.after) << c.name;
    // The flag is set in the creative row too, so it tells of the fire and not of lost health.
    EXPECT_EQ(g.game.player_phases.on_fire, 1) << c.name;
  }
  PhaseGame g(Immersion::OverTheEyes);
  g.game.player.game_mode = GameMode::Spectator;
  // One run takes the counter from 595 to 600. The next one, with the eyes at 68.62 and the top
  // source in y 66, takes 10 off.
  g.game.player.underwater_counter = 595;
  breathing::run(g.game);
  EXPECT_EQ(g.game.player.underwater_counter, 600);
  g.game.player.position[1] = 67.0;  // the eyes above the surface
  breathing::run(g.game);
  EXPECT_EQ(g.game.player.underwater_counter, 590);
}

// Water and fire touched in the same move must act in the order they were met: water first leaves
// the later fire burning, fire first is put out with a sound.
TEST(Contacts, OrderOfWaterAndFire) {
  struct Case {
    const char* name;
    std::int16_t fire_before;
    // Just the comparison of the two keys is used, to choose which block stands nearer. The keys
    // the phase sorts by come from the cells and the movement.
    std::int64_t water_key, fire_key;
    bool burning, sound;
  };
  for (const Case& c : {
           Case{"water then fire", 0, 1, 5, true, false},
           Case{"fire then water", 100, 5, 1, false, true},
       }) {
    PhaseGame g;
    g.game.player.fire_ticks = c.fire_before;
    // A walk along +x is met in the x sub-step, the second of the axis order (y is first); the block
    // nearer the box's leading face has the smaller key.
    g.game.player_phases.fluid_contacts = std::vector<FluidCellContact>{{IVec3{0, 64, 0}, 1, FluidCellKind::Water}};
    g.game.player_phases.fire_contacts = std::vector<FireContact>{{IVec3{1, 64, 0}, 1, ContactBlock::Fire, 1}};
    // The movement gives the direction of the walk. Along +x the cell at x 0 is met before the one
    // at x 1, so by default the water comes first.
    g.game.player_phases.travel_result.movement = {1.0, 0.0, 0.0};
    // Swaps the two cells for the row in which the fire is to be met first.
    if (c.water_key > c.fire_key) {
      g.game.player_phases.fluid_contacts = std::vector<FluidCellContact>{{IVec3{1, 64, 0}, 1, FluidCellKind::Water}};
      g.game.player_phases.fire_contacts = std::vector<FireContact>{{IVec3{0, 64, 0}, 1, ContactBlock::Fire, 1}};
    }
    contacts::run(g.game);
    EXPECT_EQ(g.game.player.fire_ticks > 0, c.burning) << c.name;
    std::vector<SoundRecord> sounds = g.game.queues.sound_events.take();
    // The fire's hit may queue a sound of its own, so the test looks at the last one, where the
    // later water contact puts the extinguishing.
    EXPECT_EQ(!sounds.empty() && sounds.back().sound.view() == "entity.generic.extinguish_fire", c.sound) << c.name;
    // The fire hurts in both orders; meeting water first or last changes the burning but not the
    // hit.
    EXPECT_EQ(g.health_lost(), 1.0f) << c.name;
  }
}

// Covers the negative fire timer, a silent player in lava, an absent contact list and the order
// that sort_contacts gives.
TEST(Contacts, ImmunityLavaAndSort) {
  {
    // Fire immunity -20 in fire gives -19 without igniting; two entries of one block ignite once.
    PhaseGame g;
    // A negative timer is a grace that fire uses up one step a tick. Counting both entries would
    // give -18, so -19 shows that the duplicate block is dropped for igniting.
    g.game.player.fire_ticks = -20;
    g.game.player_phases.fire_contacts = std::vector<FireContact>{{IVec3{0, 64, 0}, 0, ContactBlock::Fire, 1},
                                                                  {IVec3{0, 64, 0}, 0, ContactBlock::Fire, 1}};
    contacts::run(g.game);
    EXPECT_EQ(g.game.player.fire_ticks, -19);
    // Both entries burn; the second falls in the first one's hurt cooldown.
    EXPECT_EQ(g.health_lost(), 1.0f);
    EXPECT_GT(g.game.player.actions.hurt_cooldown, 0);
  }
  {
    // A silent player in lava is hurt without the burn sound or its draw: the one sound, with the two
    // draws of its pitch, is the hurt reaction's.
    PhaseGame g;
    g.game.player.silent = 1;
    g.game.randoms.player_random = Lcg48Random(3);
    g.game.player_phases.fluid_contacts = std::vector<FluidCellContact>{{IVec3{0, 64, 0}, 0, FluidCellKind::Lava}};
    contacts::run(g.game);
    EXPECT_EQ(g.health_lost(), 4.0f);
    EXPECT_EQ(g.game.player.fire_ticks, 300);
    const std::vector<SoundRecord> sounds = g.game.queues.sound_events.take();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].sound.view(), "entity.player.hurt_on_fire");
    // The mirror draws two floats for the hurt sound's pitch. A burn sound would have drawn as
    // well and moved the player's generator further than this.
    Lcg48Random expected(3);
    expected.next_float();
    expected.next_float();
    EXPECT_EQ(g.game.randoms.player_random.next_long(), expected.next_long());
  }
  {
    // Not touching fire, -5 goes back to -20; a missing list marks the fire inexact.
    PhaseGame g;
    g.game.player.fire_ticks = -5;
    // The list is optional: reset() says the fire cells are unknown, which is not the same as a
    // list with no entries. The phase then still restores the grace but raises fire_inexact.
    g.game.player_phases.fire_contacts.reset();
    contacts::run(g.game);
    EXPECT_EQ(g.game.player.fire_ticks, -20);
    EXPECT_EQ(g.game.ticks.fire_inexact, 1);
  }
  // The entry with -3 must lead. Among those with 5, both fires go ahead of the lava, even the one
  // added after it, and the water with second value 1 comes last.
  std::vector<OrderedContact> list{{5, 1, ContactKind::Water, 0},
                                   {5, 0, ContactKind::Fire, 1},
                                   {-3, 0, ContactKind::Water, 0},
                                   {5, 0, ContactKind::Lava, 0},
                                   {5, 0, ContactKind::Fire, 2}};
  contacts::sort_contacts(list);
  EXPECT_EQ(list, (std::vector<OrderedContact>{{-3, 0, ContactKind::Water, 0},
                                               {5, 0, ContactKind::Fire, 1},
                                               {5, 0, ContactKind::Fire, 2},
                                               {5, 0, ContactKind::Lava, 0},
                                               {5, 1, ContactKind::Water, 0}}));
}

// A player falling beside a honey block is slowed to a fixed slide speed, the sideways speed
// shrinks by the same ratio, and the fall distance is cleared.
TEST(Contacts, HoneySlideScalesTheSpeed) {
  PhaseGame g;
  g.game.player.position = {0.5, 64.5, 0.5};
  g.game.player.motion = {0.1, -0.3, 0.1};
  g.game.player.fall_distance = 2.0;
  g.game.player_phases.fire_contacts = std::vector<FireContact>{{IVec3{1, 64, 0}, 0, ContactBlock::Honey, 0}};
  contacts::run(g.game);
  // Takes drag and gravity back out of the stored speed: -0.3 / 0.98 + 0.08 is about -0.226. The
  // slide speed is -0.05, so the sideways speed shrinks to about 0.221 of itself, from 0.1 to
  // 0.0221.
  const double s = -0.3 / 0.98 + 0.08;
  EXPECT_NEAR(g.game.player.motion[0], 0.1 * (-0.05 / s), 1e-12);
  // The slide speed with gravity and drag put back: (-0.05 - 0.08) * 0.98 = -0.1274. The further
  // digits come from 0.98 held as a 32-bit float; with a double the result would miss the 1e-15
  // tolerance.
  EXPECT_NEAR(g.game.player.motion[1], -0.12740000247955321, 1e-15);
  EXPECT_EQ(g.game.player.fall_distance, 0.0);
}

TEST(StatusEffects, PoisonRegenerationHungerAndJumpBoost) {
  {
    PhaseGame g;
    g.game.survival.health_and_food.health = 1.5f;
    // 50 is a duration on which poison acts, so this single run takes 1.0 health and then counts
    // the effect down to 49.
    g.game.player.effects.slot(EffectSlotId::Poison).effect = StatusEffect{50, 0, {}, {}};
    status_effects::run(g.game);
    EXPECT_EQ(g.game.survival.health_and_food.health, 0.5f);
    // One effect alone has no order to get wrong, so the state stays exact; the next block sets
    // two and gets 1.
    EXPECT_EQ(g.game.ticks.state_inexact, 0);
    EXPECT_EQ(g.game.player.effects.slot(EffectSlotId::Poison).effect->duration, 49);
  }
  {
    // Both due at full health: the tick's order ends at 20, the other order at 19.
    PhaseGame g;
    g.game.player.effects.slot(EffectSlotId::Poison).effect = StatusEffect{50, 0, {}, {}};
    g.game.player.effects.slot(EffectSlotId::Regeneration).effect = StatusEffect{50, 0, {}, {}};
    status_effects::run(g.game);
    // Poison goes first and regeneration heals it: 20 to 19 to 20. The other way round the healing
    // is lost on a full bar and the poison leaves 19.
    EXPECT_EQ(g.game.survival.health_and_food.health, 20.0f);
    EXPECT_EQ(g.game.ticks.state_inexact, 1);
  }
  {
    PhaseGame g;
    g.game.survival.health_and_food.exhaustion = 39.99f;
    // Hunger at amplifier 2 adds 0.005 * 3 = 0.015, so 39.99 would pass 40 and is held there.
    g.game.player.effects.slot(EffectSlotId::Hunger).effect = StatusEffect{10, 2, {}, {}};
    // A duration of 1 runs out in this run. The effect's modifier is put in by hand below, because
    // no step here applies the effect, and it has to leave together with the effect.
    g.game.player.effects.slot(EffectSlotId::JumpBoost).effect = StatusEffect{1, 1, {}, {}};
    const ResourceId key{"voxelmoor", "effect.jump_boost"};
    g.game.survival.fall_damage.safe_fall_distance.insert_modifier(
        AttributeModifier{key, 2.0, AttributeOperation::AddValue});
    status_effects::run(g.game);
    EXPECT_EQ(g.game.survival.health_and_food.exhaustion, 40.0f);
    EXPECT_FALSE(g.game.player.effects.slot(EffectSlotId::JumpBoost).occupied());
    EXPECT_TRUE(g.game.survival.fall_damage.safe_fall_distance.modifiers.empty());
    EXPECT_EQ(bubble_push::journal(g.game.player, g.game.survival, g.game.player_phases).counter, 1u);
  }
}

TEST(MovementValues, Slipperiness) {
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, float>>{{"voxelmoor:ice", 0.98f},
                                                                                        {"voxelmoor:packed_ice", 0.98f},
                                                                                        {"voxelmoor:blue_ice", 0.989f},
                                                                                        {"voxelmoor:slime_block", 0.8f},
                                                                                        {"voxelmoor:stone", 0.6f}}) {
    // Exact equality is right here, as both sides are the same float literals; stone shows the
    // ordinary 0.6.
    EXPECT_EQ(items::block_slipperiness(block_traits::classify(name)), value) << name;
  }
}

TEST(MovementValues, SlipperinessUnderThePlayer) {
  WorldFixture fixture;
  fixture.set({0, 63, 0}, "voxelmoor:blue_ice");
  LoadedGame game = game_over(fixture);
  // The block is looked up half a block below the feet: 64.0 gives 63.5, inside the blue ice. At
  // 64.6 the lookup lands at 64.1, in the empty cell above the ice, and gives 0.6.
  game.player.position = {0.5, 64.0, 0.5};
  movement_prep::slipperiness(game);
  EXPECT_EQ(game.player_phases.travel.slipperiness, 0.989f);
  game.player.position = {0.5, 64.6, 0.5};  // half a block below the feet is air
  movement_prep::slipperiness(game);
  EXPECT_EQ(game.player_phases.travel.slipperiness, 0.6f);
}

// A creative double jump on the ground starts flying with a lift, and a sprinting one with a push
// where the player looks, whichever rule gives it; where the lift and the push come from is the
// flight's rule.
TEST(MovementValues, ADoubleJumpIntoFlightLiftsAndPushesAsItsRulesSay) {
  constexpr float kYaw = 0.5f;
  struct Case {
    const char* name;
    // An empty initializer takes both the lift and the heading from the travel; the second row
    // turns both off.
    movement_prep::FlightRules rules;
    bool sprinting;
    // The rows that use the travel's velocity widen 0.52f, because the value passes through a
    // float and the comparison is exact: 0.52f is about 0.51999998 as a double.
    double lift;
    double push_x_sign;  // 0: no push
  };
  const Case cases[] = {
      {"the travel's jump velocity and heading", {}, true, static_cast<double>(0.52f), 1.0},
      {"a fixed lift and the body's yaw",
       {.lift_from_travel = false, .push_from_travel_heading = false},
       true,
       0.42,
       1.0},
      {"no push without a sprint", {}, false, static_cast<double>(0.52f), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerState player;
    player.game_mode = GameMode::Creative;
    player.on_ground = 1;
    player.sprinting = c.sprinting ? 1 : 0;
    player.yaw = kYaw;
    player.actions.movement_input.jump = 1;
    PlayerPhaseState phases;
    phases.jump_tap_ticks = 5;            // the first tap's window is still open
    phases.travel.jump_velocity = 0.52f;  // jump boost
    // The body's yaw is in radians and the travel's heading in degrees, half a turn apart: 0.5
    // becomes about 28.65 - 180 = -151.35. Both name the same direction, so one expected push
    // serves both rules.
    phases.travel.input.yaw_degrees = static_cast<float>(static_cast<double>(kYaw) * 57.29578 - 180.0);
    movement_prep::flight(player, phases, c.rules);
    EXPECT_EQ(player.flying, 1);
    EXPECT_EQ(phases.jump_tap_ticks, 0);
    EXPECT_EQ(player.motion[1], c.lift);
    // The push has length 0.2: for a yaw of 0.5 about 0.096 along x and -0.176 along z. The
    // tolerance leaves room for the float conversion of the heading.
    const double push = 0.2 * std::sin(static_cast<double>(kYaw));
    EXPECT_NEAR(player.motion[0], c.push_x_sign * push, 1e-4);
    EXPECT_NEAR(player.motion[2], -c.push_x_sign * 0.2 * std::cos(static_cast<double>(kYaw)), 1e-4);
  }
}

// Checks how the pose follows from the wish to sneak and from the room there is. Flying cancels
// the crouch, and too little room forces a lower pose.
TEST(Upkeep, PoseTable) {
  struct Case {
    const char* name;
    bool sneaking, flying;
    // Whether the player fits standing, crouching and crawling, in that order.
    std::array<bool, 3> fits;
    Pose expected;
  };
  for (const Case& c : {Case{"open", false, false, {true, true, true}, Pose::Standing},
                        Case{"sneaking under 1.6", true, false, {false, true, true}, Pose::Crouching},
                        Case{"sneaking in the open", true, false, {true, true, true}, Pose::Crouching},
                        Case{"sneaking while flying", true, true, {true, true, true}, Pose::Standing},
                        Case{"1.0 free", true, false, {false, false, true}, Pose::Crawling},
                        Case{"0.5 gap keeps the pose", false, false, {false, false, false}, Pose::Crouching}}) {
    // The current pose is Crouching in each row, so the row in which nothing fits shows that the
    // old pose is kept, while the open row shows a real change.
    EXPECT_EQ(upkeep::next_pose(Pose::Crouching, false, false, c.sneaking, c.flying, c.fits), c.expected) << c.name;
  }
  // The second argument wins over sneaking and over a lack of room. The third, without it, gives
  // the swimming pose.
  EXPECT_EQ(upkeep::next_pose(Pose::Crawling, true, true, true, false, {false, false, false}), Pose::Standing);
  EXPECT_EQ(upkeep::next_pose(Pose::Standing, false, true, false, false, {true, true, true}), Pose::Swimming);
}

TEST(Upkeep, FieldOfViewEasesHalfway) {
  PhaseGame g;
  // The target is halfway between 1 and 0.13 / 0.1 = 1.3, that is 1.15. One run covers half the
  // way from 1.0 and ends at 1.075, with the old value kept as the previous one.
  g.game.opening.movement_speed = 0.13f;
  g.game.player.walking_speed = 0.1f;
  upkeep::run(g.game);
  EXPECT_NEAR(g.game.player.view.current_fov, 1.075f, 1e-6f);
  EXPECT_EQ(g.game.player.view.previous_fov, 1.0f);
}

// The bob of a dead player eases toward 0 in both worlds; only the saved world moves its walk on.
TEST(Upkeep, ADeadViewSettlesItsBobAndOnlyTheSavedWorldStepsItsWalk) {
  for (const bool steps_walk : {true, false}) {
    PlayerView view;
    view.previous_walk = 1.0f;
    view.current_walk = 3.0f;
    view.current_bob = 0.5f;
    settle_dead_bob(view, DeadViewRules{.steps_walk = steps_walk});
    EXPECT_EQ(view.previous_bob, 0.5f);
    // Takes off 0.4 of the distance to 0, from 0.5 to 0.3. The sum is written out in floats
    // because the comparison is exact.
    EXPECT_EQ(view.current_bob, 0.5f + (0.0f - 0.5f) * 0.4f);
    EXPECT_EQ(view.previous_walk, steps_walk ? 3.0f : 1.0f);
    EXPECT_EQ(view.current_walk, 3.0f);
  }
}

// A stone floor with two columns side by side, each two blocks high so that it covers the whole
// player. The magma block goes in last, since it replaces a piece of the floor that the fill laid.
struct EndToEnd {
  WorldFixture fixture;
  explicit EndToEnd(const char* first, const char* second) {
    fixture.fill({0, 63, 0}, {3, 63, 0}, "voxelmoor:stone");
    fixture.fill({0, 64, 0}, {0, 65, 0}, first);
    fixture.fill({1, 64, 0}, {1, 65, 0}, second);
    fixture.set({3, 63, 0}, "voxelmoor:magma_block");
  }
};

// The same two orders as in the contact test, but with the contacts found by the tick itself from
// the blocks and the motion.
TEST(PlayerPhasesEndToEnd, WalkingBetweenWaterAndFire) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    std::int16_t fire;
    bool burning, sound;
  };
  for (const Case& c : {Case{"water into fire", "voxelmoor:water", "voxelmoor:fire", 0, true, false},
                        Case{"fire into water", "voxelmoor:fire", "voxelmoor:water", 100, false, true}}) {
    EndToEnd world(c.first, c.second);
    LoadedGame game = game_over(world.fixture, testing::placement_at(0.5f, 64.0f, 0.5f));
    game.player.position = {0.5, 64.0, 0.5};
    // Moves the player from x 0.5 to 1.3 in one tick. The box, 0.6 wide, goes from 0.2-0.8 to
    // 1.0-1.6: out of the first column, into the second and short of the magma at x 3.
    game.player.motion = {0.8, 0.0, 0.0};
    game.player.fire_ticks = c.fire;
    game.tick();
    EXPECT_NEAR(game.player.position[0], 1.3, 1e-9) << c.name;
    EXPECT_EQ(game.player.fire_ticks > 0, c.burning) << c.name;
    bool extinguished = false;
    // A whole tick may queue other sounds, so the test searches all of them and does not rely on a
    // position in the queue.
    for (const SoundRecord& s : game.queues.sound_events.take()) {
      extinguished |= s.sound.view() == "entity.generic.extinguish_fire";
    }
    EXPECT_EQ(extinguished, c.sound) << c.name;
  }
}

TEST(PlayerPhasesEndToEnd, TwentyTicksUnderWaterTakeTwentyAir) {
  EndToEnd world("voxelmoor:water", "voxelmoor:water");
  WorldTables tables;
  tables.enchantments = Shared<EnchantmentRegistry>::make();
  LoadedGame game = game_over(world.fixture, testing::placement_at(0.5f, 64.0f, 0.5f), {}, std::move(tables));
  // An attribute of 0.0 without modifiers and no breathing effects leave the air to drop by one a
  // tick, so twenty ticks take it from 300 to 280.
  ASSERT_TRUE(restore::restore_breathing_state(game.driver, game.player, game.survival, game.inventory, game.installed,
                                               BreathingEffects{}, AttributeInstance{0.0, {}}));
  game.player.position = {0.5, 64.0, 0.5};
  for (int i = 0; i < 20; ++i) game.tick();
  EXPECT_EQ(game.survival.health_and_food.air, 280);
  EXPECT_EQ(game.player.eyes_in_water, 1);
}

}  // namespace
}  // namespace loam

namespace loam {
namespace {

// A player falling through a cell of `block` (with `below` under it), with the game's climbing rules
// and a climbable tag that lists only "voxelmoor:weeping_vines".
double fall_speed_through(const BlockState& block, const BlockState& below) {
  // The blocks and the tag have to be in place before game_over. The result is the speed after one
  // whole tick, so gravity and drag are already in it.
  WorldFixture fixture;
  fixture.set({0, 64, 0}, block);
  fixture.set({0, 63, 0}, below);
  BlockTagSet tag;
  // Neither the ladder nor the trapdoor is in the tag, so the trapdoor row can hold the player by
  // the ladder rule alone.
  tag.tags[ResourceId{"voxelmoor", "climbable"}] = {"voxelmoor:weeping_vines"};
  tag.block_ids = {block.name, below.name};
  WorldTables tables;
  tables.climbable_tag = Shared<BlockTagSet>::make(std::move(tag));
  LoadedGame game = game_over(fixture, testing::placement_at(0.5f, 64.0f, 0.5f), {}, std::move(tables));
  game.player.position = {0.5, 64.2, 0.5};
  game.player.motion = {0.0, -0.5, 0.0};
  game.player.on_ground = 0;
  game.tick();
  return game.player.motion[1];
}

TEST(PlayerPhasesEndToEnd, TheClimbableTagAndATrapdoorOverALadderHoldTheFallToTheClimbingSpeed) {
  const auto trapdoor = [](std::string_view facing, std::string_view open) {
    return testing::block("voxelmoor:oak_trapdoor", {{"facing", std::string(facing)},
                                                     {"half", "bottom"},
                                                     {"open", std::string(open)},
                                                     {"powered", "false"},
                                                     {"waterlogged", "false"}});
  };
  const BlockState ladder = testing::block("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "false"}});
  const BlockState air = testing::block("voxelmoor:air");
  struct Case {
    const char* name;
    BlockState block, below;
    bool climbs;
  };
  // The last two rows differ just in the trapdoor's facing; the ladder faces north in both.
  for (const Case& c :
       {Case{"tagged block", testing::block("voxelmoor:weeping_vines"), air, true},
        Case{"untagged block", air, air, false},
        Case{"open trapdoor over a ladder of its facing", trapdoor("north", "true"), ladder, true},
        Case{"open trapdoor over a ladder facing elsewhere", trapdoor("south", "true"), ladder, false}}) {
    const double vy = fall_speed_through(c.block, c.below);
    // Climbing caps the downward speed at 0.15 before gravity and drag; a free fall keeps its 0.5.
    if (c.climbs) {
      // The limits lie between the two outcomes: climbing gives (-0.15 - 0.08) * 0.98 = -0.2254, a
      // free fall (-0.5 - 0.08) * 0.98 = -0.5684.
      EXPECT_GT(vy, -0.3) << c.name;
    } else {
      EXPECT_LT(vy, -0.5) << c.name;
    }
  }
}

}  // namespace
}  // namespace loam
