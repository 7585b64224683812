/*
 * Runs single ticks of experience orbs against a fake floor world and checks the resulting store,
 * the points handed out and the random state. OrbPlayer bundles the player's side of the tick and
 * orb_at places an orb without the spawning code, so ids, ages and positions can be chosen
 * exactly. Most cases use tick; tick_world appears where the removal trace or the friction of the
 * floor block matters.
 */
#include "session/entities/orb_tick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "session/entities/tests/entity_world_fake.h"

namespace loam {
namespace {

using testing::FloorWorld;

// The inputs point into this same object, so a copied or moved OrbPlayer would still refer to the
// members of the old one. The default position is far beyond the follow range of the orbs near the
// origin, which keeps following and pickup out of tests that don't want them.
struct OrbPlayer {
  Shared<PlayerInventory> inventory = Shared<PlayerInventory>::make(PlayerInventory::make());
  Lcg48Random random{7};
  OrbTickInputs inputs;
  explicit OrbPlayer(DVec3 at = {100, 64, 100}) {
    inputs.player_position = at;
    inputs.inventory = &inventory;
    inputs.player_random = &random;
  }
};

// The returned reference points into the vector and may dangle after the next push_back, so
// callers use it at once and later go through store.orbs.
ExperienceOrb& orb_at(OrbStore& store, const DVec3& p, std::int32_t value, std::int32_t id) {
  ExperienceOrb orb;
  orb.position = orb.previous_position = p;
  orb.value = value;
  orb.entity_id = id;
  orb.on_ground = true;
  store.orbs.push_back(orb);
  return store.orbs.back();
}

TEST(OrbTick, OrbsFortyIdsApartMergeOnTheirFirstAndEveryTwentiethTick) {
  for (const std::int32_t gap : {40, 20}) {
    OrbStore store;
    FloorWorld world;
    OrbPlayer player;
    // Ids 5 and 45 differ by 40 and merge into one orb of count 2; ids 5 and 25 stay apart
    // although value and distance are the same.
    orb_at(store, {0.5, 64, 0.5}, 3, 5);
    orb_at(store, {0.9, 64, 0.5}, 3, 5 + gap);
    store.orbs[1].tick_count = 7;  // its own checks fall on other ticks
    ExperienceOrb::tick(store, player.inputs, world);
    EXPECT_EQ(store.orbs.size(), gap == 40 ? 1u : 2u) << gap;
    EXPECT_EQ(store.orbs[0].count, gap == 40 ? 2 : 1);
  }
}

TEST(OrbTick, FollowsThePlayerWithinEightBlocks) {
  OrbStore store;
  FloorWorld world;
  world.floor_y = -100;
  // The target is the player's feet plus half the eye height: put it 3 above the orb.
  const double half_eye = pose_half_eye_height(Pose::Standing);
  OrbPlayer player({0.5, 67 - half_eye, 0.5});
  orb_at(store, {0.5, 64, 0.5}, 1, 0).no_gravity = true;
  store.orbs[0].on_ground = false;
  ExperienceOrb::tick(store, player.inputs, world);
  // The target at 67 is 3 of 8 blocks away: 1 - 3/8 = 0.625, squared 0.390625, and a tenth of that
  // is 0.0390625. The division takes out the drag applied at the end of the tick.
  EXPECT_DOUBLE_EQ(store.orbs[0].motion[1] / 0.9800000190734863, 0.0390625);

  OrbStore far;
  // The range is exclusive, so at exactly 8 blocks the orb gets no pull.
  OrbPlayer edge({0.5, 72, 0.5});  // a squared distance of exactly 64 from the feet
  orb_at(far, {0.5, 64, 0.5}, 1, 0).no_gravity = true;
  far.orbs[0].on_ground = false;
  ExperienceOrb::tick(far, edge.inputs, world);
  EXPECT_EQ(far.orbs[0].motion[1], 0.0);
}

TEST(OrbTick, PickupsAreTwoTicksApartAndEachGivesTheWholeValue) {
  OrbStore store;
  FloorWorld world;
  OrbPlayer player({0.5, 64, 0.5});
  orb_at(store, {0.5, 64, 0.5}, 7, 0).count = 3;
  orb_at(store, {0.6, 64, 0.5}, 3, 1);
  std::vector<std::size_t> sizes;
  for (int t = 0; t < 8; ++t) {
    ExperienceOrb::tick(store, player.inputs, world);
    sizes.push_back(store.orbs.size());
  }
  // Pickups fall on t = 0, 2, 4 and 6. The first orb stands for three, so it pays 7 three times
  // and leaves the store at t = 4; the second pays 3 at t = 6.
  EXPECT_EQ(world.experience, (std::vector<std::int32_t>{7, 7, 7, 3}));
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 2, 2, 1, 1, 0, 0}));
  EXPECT_EQ(store.pickup_sounds.size(), 4u);
  EXPECT_TRUE(store.bookkeeping_incomplete);  // orbs without identity leave no record
}

TEST(OrbTick, AFailedRewardLeavesTheOrb) {
  OrbStore store;
  FloorWorld world;
  world.experience_fails = true;
  OrbPlayer player({0.5, 64, 0.5});
  orb_at(store, {0.5, 64, 0.5}, 7, 0);
  // A failed reward must leave nothing of the pickup behind: the orb stays, no cooldown starts and
  // the player's random is not advanced.
  const std::uint64_t random = player.random.state();
  ExperienceOrb::tick(store, player.inputs, world);
  EXPECT_EQ(store.orbs.size(), 1u);
  EXPECT_EQ(store.pickup_cooldown, 0);
  EXPECT_EQ(player.random.state(), random);
}

TEST(OrbTick, DespawnsAtSixThousandBeforeAnyPickup) {
  OrbStore store;
  FloorWorld world;
  OrbPlayer player({0.5, 64, 0.5});
  world.contacts = std::vector<std::uint8_t>{};
  // Spawned rather than placed with orb_at, because the removal is recorded only for an orb that
  // carries a trace.
  spawn_experience_orbs(store, {0.5, 64, 0.5}, 1);
  // The tick raises the age to 6000. The player stands on the orb, so an empty experience list
  // proves that the despawn came first.
  store.orbs[0].age = 5999;
  ExperienceOrb::tick_world(store, player.inputs, world);  // a plain move keeps the trace
  EXPECT_TRUE(store.orbs.empty());
  EXPECT_TRUE(world.experience.empty());
  ASSERT_EQ(store.removed_traced_orbs.size(), 1u);
  EXPECT_EQ(store.removed_traced_orbs[0].reason, RemovalReason::Despawned);
}

TEST(OrbTick, LandingReplacesTheFallWithABounce) {
  OrbStore store;
  FloorWorld world;
  world.floor_y = 63.99;
  // Lets through an eighth of the vertical move, so the fall of 0.08 is cut to 0.01 and counts as
  // a landing.
  world.mover = [](const Aabb&, const DVec3& v) { return DVec3{v[0], v[1] / 8, v[2]}; };
  OrbPlayer player;
  orb_at(store, {0.5, 64, 0.5}, 1, 0).on_ground = false;
  store.orbs[0].motion = {0, -0.05, 0};  // -0.08 after gravity
  ExperienceOrb::tick(store, player.inputs, world);
  EXPECT_TRUE(store.orbs[0].on_ground);
  // The bounce is 0.4 of the fall with its sign turned, 0.4 * 0.08 = 0.032, with no drag taken
  // from it.
  EXPECT_DOUBLE_EQ(store.orbs[0].motion[1], 0.032);
}

TEST(OrbTick, NoGravityInsideABlock) {
  OrbStore store;
  FloorWorld world;
  world.floor_y = 64.2;  // the orb's box reaches into the floor
  // The move itself is never blocked, so a vertical motion of zero can only come from gravity
  // being left out.
  world.mover = [](const Aabb&, const DVec3& v) { return v; };
  OrbPlayer player;
  orb_at(store, {0.5, 64, 0.5}, 1, 0).on_ground = false;
  ExperienceOrb::tick(store, player.inputs, world);
  EXPECT_EQ(store.orbs[0].motion[1], 0.0);
}

TEST(OrbTick, GroundFrictionByVariant) {
  for (const bool saved : {false, true}) {
    OrbStore store;
    FloorWorld world;
    world.floor_block = "voxelmoor:ice";
    OrbPlayer player;
    orb_at(store, {0.5, 64, 0.5}, 1, 0).motion = {0.1, 0, 0};
    if (saved) {
      ExperienceOrb::tick_world(store, player.inputs, world);
    } else {
      ExperienceOrb::tick(store, player.inputs, world);
    }
    // On ice tick_world gives 0.98 * 0.98 = 0.9604, taking the floor block into account, while
    // tick gives 0.6 * 0.98 = 0.588 on the same floor.
    EXPECT_DOUBLE_EQ(store.orbs[0].motion[0], 0.1 * (saved ? 0.9604000449180603 : 0.5880000591278076));
  }
}

TEST(OrbTick, WithoutPickupOrbsStillMergeAndDespawnButNeitherFollowNorAreTaken) {
  OrbStore store;
  FloorWorld world;
  OrbPlayer player({0.5, 64, 0.5});
  player.inputs.pickup_allowed = false;
  // Ids 0 and 40 merge, and the third orb reaches age 6000 well away from them, so one orb of
  // count 2 is left.
  orb_at(store, {0.5, 64, 0.5}, 3, 0);
  orb_at(store, {0.7, 64, 0.5}, 3, 40).tick_count = 3;
  orb_at(store, {3.5, 64, 0.5}, 3, 1).age = 5999;
  ExperienceOrb::tick(store, player.inputs, world);
  ASSERT_EQ(store.orbs.size(), 1u);
  EXPECT_EQ(store.orbs[0].count, 2);
  EXPECT_EQ(store.orbs[0].motion[0], 0.0);
  EXPECT_TRUE(world.experience.empty());
}

TEST(OrbTick, BurningWithoutDamageDataDiverges) {
  OrbStore store;
  FloorWorld world;
  OrbPlayer player;
  // At 20 fire ticks the burn damage is due. One point is taken from the starting health of 5 and
  // the timer drops to 19, but without damage data the orb is marked as diverged.
  orb_at(store, {0.5, 64, 0.5}, 1, 0).fire_ticks = 20;
  ExperienceOrb::tick(store, player.inputs, world);
  EXPECT_TRUE(store.orbs[0].diverged);
  EXPECT_EQ(store.orbs[0].fire_ticks, 19);
  EXPECT_EQ(store.orbs[0].health, 4);
}

TEST(OrbHurt, WithoutContextOnlyInvulnerableOrbsFail) {
  ExperienceOrb orb;
  // A new orb has 5 health: 4 damage leaves 1 and survives, and 1 more brings it to 0 and kills
  // it.
  EXPECT_EQ(ExperienceOrb::hurt(orb, 4.0f, "voxelmoor:lava", nullptr), ExperienceOrb::HitOutcome::Survived);
  EXPECT_EQ(orb.health, 1);
  EXPECT_EQ(ExperienceOrb::hurt(orb, 1.0f, "voxelmoor:lava", nullptr), ExperienceOrb::HitOutcome::Killed);
  orb.invulnerable = true;
  EXPECT_EQ(ExperienceOrb::hurt(orb, 1.0f, "voxelmoor:lava", nullptr), ExperienceOrb::HitOutcome::Failed);
  // An empty registry differs from a null one: null skips the lookup of the damage type, while an
  // empty one is searched and the hit fails.
  const EnchantmentRegistry empty;
  orb.invulnerable = false;
  EXPECT_EQ(ExperienceOrb::hurt(orb, 1.0f, "voxelmoor:lava", &empty),
            ExperienceOrb::HitOutcome::Failed);  // an unknown type
}

TEST(OrbMergeCandidates, TwentySevenCellsInOrder) {
  OrbGrid grid;
  grid[{1, 64, 1}] = {4};
  grid[{-1, 63, 0}] = {2, 9};
  grid[{2, 64, 0}] = {7};  // outside
  // The centre cell is {0, 64, 0} and the search reaches one cell each way. Results follow the
  // order of the cells, not of the indices, so 4 comes after 9.
  EXPECT_EQ(orbs::merge_candidates(grid, {0.5, 64.2, 0.5}), (std::vector<std::size_t>{2, 9, 4}));
}

}  // namespace
}  // namespace loam
