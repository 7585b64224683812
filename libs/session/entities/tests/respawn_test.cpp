#include "session/entities/respawn.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "persistence/nbt_tag.h"
#include "session/entities/respawn_reset.h"
#include "testing/breaking_state.h"
#include "testing/world_fixture.h"
#include "world/block_state.h"

namespace loam {
namespace {

using testing::block;

TEST(RespawnFacing, FacesTheBlockCentreInQuarterTurns) {
  const IVec3 p{4, 10, -2};
  const std::pair<std::array<double, 3>, float> cases[] = {
      {{p.x - 0.5, 10, p.z + 0.5}, -90.0f},   // block to the +x side
      {{p.x + 1.5, 10, p.z + 0.5}, 90.0f},    // to the -x side
      {{p.x + 0.5, 10, p.z - 0.5}, 0.0f},     // to the +z side
      {{p.x + 0.5, 10, p.z + 1.5}, -180.0f},  // to the -z side, wrapped
      {{p.x + 0.5, 10, p.z + 0.5}, -90.0f},   // on the centre: no direction
  };
  // The table's degree factor is the 32-bit one, so quarter turns come out a few millionths off.
  for (const auto& [q, yaw] : cases) EXPECT_NEAR(respawn_facing(q, p), yaw, 1e-4) << q[0] << " " << q[2];
  for (const auto& [y, x] : {std::pair{0.3, 0.9}, std::pair{-0.8, 0.1}, std::pair{0.5, -0.5}, std::pair{-1e-3, -2.0}})
    EXPECT_NEAR(table_atan2(y, x), std::atan2(y, x), 1e-5) << y << " " << x;
  EXPECT_TRUE(std::isnan(table_atan2(std::nan(""), 1)));
}

// A state's traits name a respawn bed exactly where its name does: only "voxelmoor:" beds count.
TEST(RespawnBedTraits, AnswerAsTheNameDoes) {
  const std::pair<std::string_view, bool> cases[] = {
      {"voxelmoor:red_bed", true},  {"voxelmoor:straw_bed", true},      {"mod:red_bed", false},
      {"voxelmoor:bedrock", false}, {"voxelmoor:red_bed_frame", false},
  };
  BlockStateRegistry registry;
  for (const auto& [name, expected] : cases) {
    const BlockStateId id = registry.intern(block(name));
    EXPECT_EQ(is_respawn_bed(registry.traits(id)), expected) << name;
    EXPECT_EQ(is_respawn_bed(block_traits::classify(name)), expected) << name;
  }
}

std::optional<ItemStack> reset_stack(const char* id, std::int32_t count = 1) {
  return ItemStack::make(id, count, 64, NbtTag(NbtCompound{}));
}

// A player as the records the reset writes, and what the hooks were asked to do.
struct RespawningPlayer {
  PlayerState player;
  SurvivalState survival;
  Shared<PlayerInventory> inventory = Shared<PlayerInventory>::make(PlayerInventory::with_starter_blocks());
  Lcg48Random first{7}, second{7};

  RespawningPlayer() {
    player.position = {3.0, 70.0, -2.0};
    player.motion = {0.1, -0.8, 0.2};
    player.yaw = 2.0f;
    player.pitch = -0.5f;
    player.pose = Pose::Crouching;
    survival.experience = ExperienceView{0.5f, 3, 40};
    survival.score = 9;
  }
  bool experience_cleared() const { return survival.experience == ExperienceView{} && survival.score == 0; }
  void reset(const respawn_reset::Rules& rules);
};

const respawn_reset::Arrival kRespawnArrival{{0.5, 64.0, 11.5}, 1.25f, 0.5f, 16.0f};

void RespawningPlayer::reset(const respawn_reset::Rules& rules) {
  respawn_reset::reset_player(player, survival, respawn_reset::Body{inventory, first, second}, kRespawnArrival, rules);
}

RespawningPlayer dirty_player() {
  RespawningPlayer p;
  p.player.view.current_bob = 0.7f;
  p.player.view.current_walk = 4.0f;
  p.player.view.current_fov = 1.3f;
  p.player.effects.slot(EffectSlotId::Speed).effect = StatusEffect{100, 0, {}, {}};
  p.player.breathing.slots[0].effect = StatusEffect{40, 0, {}, {}};
  p.player.active_use.state = ItemSlotKind::Offhand;
  p.player.mining.held = HeldAtStart{};
  p.player.mining.active = true;
  p.player.hands.swing_timer = 3;
  p.player.on_ground = 1;
  p.player.fall_distance = 4.0;
  p.player.sprinting = 1;
  p.player.actions.use_held = 1;
  p.player.actions.use_cooldown = 3;
  p.player.actions.attack_held = 1;
  p.player.actions.ticks_alive = 80;
  p.player.actions.movement_input.forward = 1.0f;
  p.survival.hurt_last_amount = 2.0f;
  PlayerInventory& inv = PlayerInventory::make_mut(p.inventory);
  inv.selected_slot = 2;
  inv.armor[0] = reset_stack("voxelmoor:iron_helmet");
  inv.carried = reset_stack("voxelmoor:apple");
  return p;
}

TEST(RespawnReset, BringsTheBodyBackAtTheArrivalAndAsksForEveryRecord) {
  RespawningPlayer p = dirty_player();
  p.survival.health_and_food.hardcore = 1;
  p.player.fire_ticks = 40;
  p.reset(respawn_reset::Rules{});
  EXPECT_EQ(p.player.fire_ticks, 0);

  EXPECT_EQ(p.player.position, kRespawnArrival.position);
  EXPECT_EQ(p.player.motion, (std::array<double, 3>{}));
  EXPECT_EQ(p.player.yaw, 1.25f);
  EXPECT_EQ(p.player.pitch, 0.5f);
  EXPECT_EQ(p.player.pose, Pose::Standing);
  PlayerView view;
  view.previous_position = view.current_position = kRespawnArrival.position;
  EXPECT_EQ(p.player.view, view);  // eye heights standing, field of view 1, no walk and no bob

  // Full health of the arrival; the hardcore byte passes through.
  EXPECT_EQ(p.survival.health_and_food, (HealthAndFood{16.0f, 16.0f, 0.0f, 300, 20, 5.0f, 0.0f, 0, 1}));
  EXPECT_EQ(p.player.flying, 0);
  // Off the ground, the last life's counters at 0, no movement and the buttons released.
  EXPECT_EQ(p.player.on_ground, 0);
  EXPECT_EQ(p.player.fall_distance, 0.0);
  EXPECT_EQ(p.survival.hurt_last_amount, 0.0f);
  EXPECT_EQ(p.player.actions.ticks_alive, 0);
  EXPECT_EQ(p.player.sprinting, 0);
  EXPECT_EQ(p.player.actions.movement_input, MovementInput{});
  EXPECT_EQ(p.player.actions.use_held, 0);
  EXPECT_EQ(p.player.actions.use_cooldown, 0);
  EXPECT_EQ(p.player.actions.attack_held, 0);

  EXPECT_EQ(p.player.effects.slots, ActiveEffects{}.slots);
  EXPECT_EQ(p.player.breathing.slots, BreathingEffects{}.slots);
  EXPECT_EQ(p.player.active_use.state, std::nullopt);
  EXPECT_FALSE(p.player.mining.breaking());
  EXPECT_FALSE(p.player.mining.active);
  EXPECT_EQ(p.player.hands.swing_timer, 0);
  EXPECT_EQ(p.player.hands.interact[0].type, SwingAnimation::NoInteract);
  // Two fresh seeds, never the same one.
  EXPECT_NE(p.first.state(), Lcg48Random(7).state());
  EXPECT_NE(p.first.state(), p.second.state());

  // The inventory the world derives its held kind and armour from is emptied.
  EXPECT_FALSE(p.inventory->armor[0]);
}

TEST(RespawnReset, TheSlotsAndExperienceGoUnlessKept) {
  struct Case {
    bool keep_inventory, spectator, keeps_experience;
    bool slots_kept, experience_cleared;
  };
  for (const Case& c : {Case{false, false, false, false, true},  // the saved world's plain death
                        Case{true, false, false, true, false},   // keep-inventory
                        Case{false, true, false, true, false},   // spectators keep everything
                        Case{false, false, true, false, false},  // the experience stays by rule
                        Case{true, false, true, true, false}}) {
    RespawningPlayer p = dirty_player();
    if (c.spectator) p.player.game_mode = GameMode::Spectator;
    p.reset(respawn_reset::Rules{.keep_inventory = c.keep_inventory, .keeps_experience = c.keeps_experience});
    const std::string label =
        std::to_string(c.keep_inventory) + std::to_string(c.spectator) + std::to_string(c.keeps_experience);
    EXPECT_EQ(p.experience_cleared(), c.experience_cleared) << label;
    EXPECT_EQ(p.inventory->armor[0].has_value(), c.slots_kept) << label;
    EXPECT_EQ(p.inventory->main[0].has_value(), c.slots_kept) << label;
    EXPECT_EQ(p.inventory->selected_slot, c.slots_kept ? 2 : 0) << label;
    // The carried stack never stays, kept or not.
    EXPECT_FALSE(p.inventory->carried) << label;
    EXPECT_EQ(p.player.flying != 0, c.spectator) << label;
  }
}

TEST(RespawnReset, TheDemoRulesKeepTheInventoryAndPoseAndRestartTheFirstGenerator) {
  const respawn_reset::Rules demo{.keep_inventory = false,
                                  .empties_inventory = false,
                                  .keeps_experience = true,
                                  .stands_up = false,
                                  .selects_first_slot = true,
                                  .zero_first_random = true,
                                  .score_starts_again = true,
                                  .puts_out_fire = false};
  RespawningPlayer p = dirty_player();
  p.player.fire_ticks = 40;
  const std::uint64_t revision = p.inventory->revision;
  p.reset(demo);
  EXPECT_FALSE(p.experience_cleared());
  // The experience stays while the score starts again; the fire burns on.
  EXPECT_EQ(p.survival.experience, (ExperienceView{0.5f, 3, 40}));
  EXPECT_EQ(p.survival.score, 0);
  EXPECT_EQ(p.player.fire_ticks, 40);
  EXPECT_TRUE(p.inventory->carried);
  EXPECT_TRUE(p.inventory->armor[0]);
  EXPECT_EQ(p.inventory->selected_slot, 0);
  EXPECT_EQ(p.inventory->revision, revision + 1);
  // Still crouching: the view starts at the crouching eye.
  EXPECT_EQ(p.player.pose, Pose::Crouching);
  EXPECT_EQ(p.player.view.previous_eye_height, 1.27f);
  EXPECT_EQ(p.player.view.current_eye_height, 1.27f);
  EXPECT_EQ(p.first.state(), Lcg48Random(0).state());
  EXPECT_NE(p.second.state(), Lcg48Random(7).state());

  // Already on the first slot: nothing to count.
  RespawningPlayer first = dirty_player();
  PlayerInventory::make_mut(first.inventory).selected_slot = 0;
  const std::uint64_t unchanged = first.inventory->revision;
  first.reset(demo);
  EXPECT_EQ(first.inventory->revision, unchanged);
}

TEST(DeadPlayerTick, ReleasesEasesTheBobAndStepsTheViewFromTheTicksStart) {
  for (const bool demo : {false, true}) {
    PlayerState p;
    p.actions.attack_held = 1;
    p.actions.attack_result = 1;
    p.mining = testing::breaking_at(IVec3{1, 63, 1}, 0.5f);
    p.active_use.state = ItemSlotKind::Offhand;
    p.view.current_position = {1.0, 65.0, 1.0};
    p.view.current_eye_height = 1.62f;
    p.view.current_walk = 2.0f;
    p.view.current_bob = 1.0f;
    respawn_reset::DeadViewStep step{{1.0, 64.0, 1.0}, 1.27f, 1.3f, true, 1.0f};
    // The pose step lowers the eye the tick would read after it.
    int pose_steps = 0;
    respawn_reset::settle_dead_player(
        p, step, respawn_reset::DeadTickRules{.view = DeadViewRules{.steps_walk = !demo}, .updates_pose = demo}, [&] {
          ++pose_steps;
          step.eye_height = 0.4f;
        });
    EXPECT_EQ(p.actions.attack_held, 0);
    EXPECT_EQ(p.actions.attack_result, 0);
    EXPECT_FALSE(p.mining.breaking());
    EXPECT_EQ(p.active_use.state, std::nullopt);
    EXPECT_EQ(pose_steps, demo ? 1 : 0);
    EXPECT_EQ(p.view.previous_walk, demo ? 0.0f : 2.0f);
    EXPECT_EQ(p.view.previous_bob, 1.0f);
    EXPECT_FLOAT_EQ(p.view.current_bob, 0.6f);
    EXPECT_EQ(p.view.previous_position, (std::array<double, 3>{1.0, 65.0, 1.0}));
    EXPECT_EQ(p.view.current_position, (std::array<double, 3>{1.0, 64.0, 1.0}));
    // Halfway to the crouching eye the tick started with, not to the pose the step chose.
    EXPECT_FLOAT_EQ(p.view.current_eye_height, 1.62f + (1.27f - 1.62f) * 0.5f);
    // Speed ratio 1.3 while flying: target 1.265, halfway from 1.
    EXPECT_FLOAT_EQ(p.view.current_fov, 1.0f + ((1.3f + 1.0f) * 0.5f * 1.1f - 1.0f) * 0.5f);
  }
}

}  // namespace
}  // namespace loam
