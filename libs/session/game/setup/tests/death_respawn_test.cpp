/*
 * Checks what a death drops, when a respawn is allowed and what state the player comes back in.
 * Most tests mark the player dead, run the drops by hand, push a respawn request into the input
 * ring and then run a tick, which drains the ring and carries the respawn out. That order matters,
 * since a request is refused until the drops are done. The cases then differ in the rules, in the
 * saved respawn point and in whether the world spawn can be resolved.
 */
#include <gtest/gtest.h>

#include "session/blocks/changes/block_reads.h"
#include "session/entities/respawn.h"
#include "session/game/player/death.h"
#include "session/game/player/respawn_point.h"
#include "session/game/player/tests/respawn_test_support.h"
#include "session/game/setup/respawning.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/actions_test_support.h"
#include "session/game/world/block_rule_calls.h"

namespace loam {
namespace {

using testing::ActionGame;
using testing::respawn_point;
using testing::stack_of;
using testing::WorldFixture;

// A game whose world respawn is at (10, 64, -5) on the stone floor, before its first tick: the spawn
// search finds that block itself.
ActionGame with_world_spawn(const std::function<void(WorldFixture&)>& build = {}) {
  ActionGame t = ActionGame::make(build);
  // The yaw of 90 and pitch of 30 come back in the checks of the respawned player's view.
  testing::give_world_spawn(t.game, respawn_point(10, 64, -5, 90.0f, 30.0f));
  return t;
}

// Only marks the player dead and records the cause. Nothing drops until death::drops runs, so a
// test can still prepare the game or look at the drops by themselves.
void death_respawn_kill(LoadedGame& game) {
  game.survival.health_and_food.health = 0.0f;
  death::record_death(PlayerHitRecords(game), DeathCause::Fall);
}

TEST(Death, DroppedExperienceIsClampedInWideArithmetic) {
  struct Case {
    std::int32_t level, experience;
  };
  // Seven points a level, held between 0 and 100: level 3 gives 21, level 20 gives 100 instead of
  // 140, and negative levels give 0. Level 306783379 is the first whose product no longer fits 32
  // bits: times 7 it is 2147483653, just past 2147483647, and would wrap to a negative number and
  // clamp to 0 instead of 100.
  for (const Case& c : {Case{20, 100}, Case{3, 21}, Case{0, 0}, Case{-5, 0}, Case{INT32_MAX, 100}, Case{INT32_MIN, 0},
                        Case{306783379, 100}}) {
    EXPECT_EQ(death::dropped_experience(c.level), c.experience) << c.level;
  }
}

TEST(Death, TheDropsHappenOncePerDeath) {
  ActionGame t = with_world_spawn();
  t.game.survival.experience.level = 3;
  t.hold(stack_of("voxelmoor:stone", 4));
  t.inv().armor[0] = stack_of("voxelmoor:iron_helmet");
  // The held attack, the half-broken block and the attached chest are things the player is in the
  // middle of. The drops must end each of them, as the checks below show.
  t.game.player.actions.attack_held = 1;
  t.game.player.mining = loam::testing::breaking_at({0, 63, 0}, 0.5f);
  t.attach_closed_chest({0, 64, 2}, stack_of("voxelmoor:apple"));
  death_respawn_kill(t.game);
  death::drops(t.game);
  EXPECT_EQ(t.orb_experience(), 21);
  EXPECT_TRUE(t.orbs_at(DVec3{0.5, 64.0, 0.5}));
  // The stone and the helmet: armor drops along with the main slots, while the apple goes back to
  // its chest and is not scattered.
  EXPECT_EQ(t.dropped().size(), 2u);
  EXPECT_FALSE(t.game.inventory->main[0]);
  EXPECT_EQ(t.game.player.held_block_kind, kNoHeldBlockKind);
  EXPECT_EQ(t.game.survival.respawn.player_dead, 1);
  EXPECT_EQ(t.game.survival.respawn.death_drops_done, 1);
  EXPECT_EQ(t.game.player.actions.attack_held, 0);
  EXPECT_FALSE(t.game.player.mining.breaking());
  EXPECT_TRUE(t.chest_written_back({0, 64, 2}, stack_of("voxelmoor:apple")));
  EXPECT_EQ(t.game.survival.death.state, DeathState::RespawnAvailable);  // the world spawn resolves

  // The second call finds death_drops_done set, so it must add no orbs and leave the respawn on
  // offer.
  death::drops(t.game);
  EXPECT_EQ(t.orb_experience(), 21);
  EXPECT_EQ(t.game.survival.death.state, DeathState::RespawnAvailable);
}

TEST(Death, KeepInventorySpectatorsAndAFailedDrain) {
  ActionGame keep = with_world_spawn();
  // The death rules are packed into one number: 1 keeps the inventory, and 0x100, used further
  // down, is the immediate respawn.
  restore::set_death_rules(keep.game.driver, keep.game.restores, keep.game.survival, 1);
  keep.game.survival.experience.level = 20;
  keep.hold(stack_of("voxelmoor:stone", 4));
  death_respawn_kill(keep.game);
  death::drops(keep.game);
  // Level 20 would have dropped 100 points, so the empty list shows that the rule holds back
  // experience as well as items.
  EXPECT_TRUE(keep.game.orbs.orbs.empty());
  EXPECT_TRUE(keep.dropped().empty());
  EXPECT_EQ(keep.game.inventory->main[0]->count, 4);

  ActionGame spectator = with_world_spawn();
  spectator.game.player.game_mode = GameMode::Spectator;
  death_respawn_kill(spectator.game);
  death::drops(spectator.game);
  EXPECT_TRUE(spectator.game.orbs.orbs.empty());
  EXPECT_TRUE(spectator.dropped().empty());
  // For a spectator the drops are skipped without being marked done, so the state stays Dead even
  // though the world spawn could be used.
  EXPECT_EQ(spectator.game.survival.respawn.death_drops_done, 0);
  EXPECT_EQ(spectator.game.survival.death.state, DeathState::Dead);

  // A carried stack with no screen open has nowhere safe to go.
  ActionGame failed = with_world_spawn();
  failed.inv().carried = stack_of("voxelmoor:dirt");
  death_respawn_kill(failed.game);
  death::drops(failed.game);
  // A failed drain sets its own flag and leaves death_drops_done at 0. The message tells the
  // player why, and no respawn is offered.
  EXPECT_EQ(failed.game.survival.death.drops_failed, 1);
  EXPECT_EQ(failed.game.survival.respawn.death_drops_done, 0);
  EXPECT_EQ(failed.game.messages.status,
            (std::vector<std::string>{"player death inventory preserved: closed container has unhandled items"}));
  EXPECT_EQ(failed.game.survival.death.state, DeathState::Dead);
  // The world spawn is usable here, so it is the unfinished drops alone that make the tick refuse
  // this request.
  failed.push(PlayerInput(InputKind::Respawn));
  failed.game.tick();
  EXPECT_EQ(failed.game.survival.respawn.pending, 0);
  EXPECT_EQ(failed.game.survival.death.state, DeathState::Dead);
}

// Dead with the drops done; the next tick takes the dead path.
ActionGame dead_game(const std::function<void(WorldFixture&)>& build = {}) {
  ActionGame t = with_world_spawn(build);
  death_respawn_kill(t.game);
  death::drops(t.game);
  return t;
}

TEST(Respawn, ARequestNeedsAUsableRespawnUnlessTheRuleRespawnsAtOnce) {
  // The world spawn's chunk is not loaded: the search cannot place the player yet.
  ActionGame t = ActionGame::make();
  testing::give_world_spawn(t.game, respawn_point(200, 64, 200));
  death_respawn_kill(t.game);
  death::drops(t.game);
  t.game.tick();
  EXPECT_EQ(t.game.survival.death.state, DeathState::Dead);
  t.push(PlayerInput(InputKind::Respawn));
  // Pushed after the request on purpose: the drain must empty the whole ring and not stop at the
  // respawn record, or this movement would stay behind for a later tick.
  t.push(input::Movement{InputKind::Movement, 1, 1.0f, 0.0f});
  t.game.tick();
  // A refused request is not kept. The player has to ask again once a respawn is available.
  EXPECT_EQ(t.game.survival.respawn.pending, 0);
  EXPECT_TRUE(t.game.driver.input_ring.empty());
  EXPECT_EQ(t.game.player.actions.movement_input, MovementInput{});  // a dead player's inputs are lost

  // The immediate-respawn rule asks on the first tick after the drops, with no input, once the
  // respawn data is complete.
  ActionGame rule = dead_game();
  restore::set_death_rules(rule.game.driver, rule.game.restores, rule.game.survival, 0x100);
  rule.game.tick();
  EXPECT_EQ(rule.game.survival.respawn.pending, 0);  // no saved point, but not known to be absent
  EXPECT_EQ(rule.game.survival.death.state, DeathState::RespawnAvailable);
  // Now the saved point is known to be absent, which completes the respawn data. The next tick
  // both raises the request and carries it out, with nothing in the input ring.
  rule.game.survival.respawn.no_saved_respawn = 1;
  rule.game.tick();
  EXPECT_EQ(rule.game.survival.death.state, DeathState::Alive);
}

TEST(Respawn, APlayerSavedDeadCanRespawnWithoutDroppingAgain) {
  ActionGame t = with_world_spawn();
  t.hold(stack_of("voxelmoor:stone", 5));
  // A restored health of 0 stands for a death that happened before the save. The test neither
  // records a death nor runs the drops, yet the tick must offer a respawn and leave the stone in
  // its slot.
  restore::restore_health_and_food(t.game.driver, t.game.setup, t.game.survival,
                                   HealthAndFood{0.0f, 20.0f, 0.0f, 300, 20, 5.0f, 0.0f, 0, 0});
  t.game.tick();
  EXPECT_EQ(t.game.survival.death.state, DeathState::RespawnAvailable);
  EXPECT_TRUE(t.dropped().empty());
  EXPECT_EQ(t.game.inventory->main[t.game.inventory->selected_slot], stack_of("voxelmoor:stone", 5));
  t.push(PlayerInput(InputKind::Respawn));
  t.game.tick();
  EXPECT_EQ(t.game.survival.death.state, DeathState::Alive);
}

TEST(Respawn, HardcorePlayersStayDead) {
  ActionGame t = dead_game();
  testing::drop_stick(t.game, DVec3{8.5, 64.0, 8.5});
  t.game.survival.health_and_food.hardcore = 1;
  // A fresh request every tick, to show that hardcore refuses each one and that refused requests
  // do not add up to a respawn later.
  for (int i = 0; i < 3; ++i) {
    t.push(PlayerInput(InputKind::Respawn));
    t.game.tick();
    EXPECT_EQ(t.game.survival.death.state, DeathState::Dead);
    EXPECT_EQ(t.game.survival.respawn.pending, 0);
  }
  EXPECT_EQ(t.game.items.items.at(0).age, 3);  // the dead path still moves the dropped items
}

TEST(Respawn, DeadTicksCountAndMoveItemsButNeverThePlayer) {
  ActionGame t = dead_game();
  testing::drop_stick(t.game, DVec3{8.5, 64.0, 8.5});
  restore::set_weather_state(t.game.driver, t.game.setup, t.game.restores, 1, WeatherState{0, 100, 0, true, false},
                             true);
  t.game.restores.weather_levels->rain = 0.5f;
  t.game.player.view.current_bob = 1.0f;
  const std::array<double, 3> position = t.game.player.position;
  t.game.tick();
  t.game.tick();
  EXPECT_EQ(t.game.driver.ticks_completed, 2u);
  EXPECT_EQ(t.game.player.position, position);
  // Each dead tick leaves 0.6 of the bob: 1.0, then 0.6, then 0.36 after two ticks.
  EXPECT_FLOAT_EQ(t.game.player.view.current_bob, 0.36f);
  EXPECT_EQ(t.game.items.items.at(0).age, 2);
}

TEST(Respawn, AWorldSpawnRespawnMovesTheOriginAndResetsThePlayer) {
  ActionGame t = dead_game();
  // An orb where the player respawns: the respawn tick takes the dead path, which picks nothing up.
  loam::spawn_experience_orbs(t.game.orbs, DVec3{10.5, 64.0, -4.5}, 5);
  // The experience, the age, the effect and the modifier set here are leftovers that must not
  // survive the respawn; each has its check below.
  t.game.survival.experience = ExperienceView{0.5f, 7, 90};
  t.game.player.actions.ticks_alive = 400;
  t.game.player.effects.slot(EffectSlotId::Speed).effect = StatusEffect{100, 0, {}, {}};
  t.game.player.attributes.movement_speed.insert_modifier(
      AttributeModifier{ResourceId{"voxelmoor", "boots"}, 0.5, AttributeOperation::AddValue});
  // The resident window moves to the respawn chunk with the radius it had.
  t.game.residency.resident_window = ChunkWindow{{0, 0}, 2};
  t.push(PlayerInput(InputKind::Respawn));
  t.game.tick();
  const LoadedGame& g = t.game;
  EXPECT_EQ(g.survival.death.state, DeathState::Alive);
  EXPECT_EQ(g.world.origin, (IVec3{0, 0, -16}));
  // Block x 10 is in chunk 0 and z -5 in chunk -1, so the centre moves from (0, 0) to (0, -1)
  // while the radius stays 2.
  EXPECT_EQ(g.residency.resident_window, (ChunkWindow{{0, -1}, 2}));
  // The move is complete within the respawn tick; no window may be left waiting for a later one.
  EXPECT_FALSE(g.residency.pending_resident_window);
  // Relative to the new origin: world z -4.5 is 11.5 from -16. The view position must match it, or
  // the camera would start from the old place.
  EXPECT_EQ(g.player.position, (std::array<double, 3>{10.5, 64.0, 11.5}));
  EXPECT_EQ(g.player.view_position, (std::array<float, 3>{10.5f, 64.0f, 11.5f}));
  // The spawn's degrees become radians, with yaw turned by half a circle, 90 + 180 = 270 degrees,
  // and pitch with its sign flipped.
  EXPECT_EQ(g.player.yaw, (90.0f + 180.0f) * 0.017453292f);
  EXPECT_EQ(g.player.pitch, 30.0f * -0.017453292f);
  EXPECT_EQ(g.survival.health_and_food, (HealthAndFood{20.0f, 20.0f, 0.0f, 300, 20, 5.0f, 0.0f, 0, 0}));
  EXPECT_EQ(g.survival.experience, ExperienceView{});
  // The respawn tick itself does not count as a tick alive, although the driver counts it as
  // completed.
  EXPECT_EQ(g.player.actions.ticks_alive, 0);
  EXPECT_FALSE(g.player.effects.slot(EffectSlotId::Speed).occupied());
  EXPECT_TRUE(g.player.attributes.movement_speed.modifiers.empty());
  EXPECT_EQ(g.player.actions.attack_cooldown.value, 4.0);
  EXPECT_EQ(g.player.hands.interact[0].type, SwingAnimation::NoInteract);
  // Both flags must be cleared, or the next death would find its drops already done.
  EXPECT_EQ(g.survival.respawn.death_drops_done, 0);
  EXPECT_EQ(g.survival.respawn.player_dead, 0);
  EXPECT_EQ(g.driver.ticks_completed, 1u);
  EXPECT_TRUE(g.messages.command_feedback->empty());  // there was no saved point to give up
  EXPECT_EQ(t.orb_experience(), 5);
}

TEST(Respawn, KeepInventoryKeepsSlotsAndExperience) {
  ActionGame t = with_world_spawn();
  restore::set_death_rules(t.game.driver, t.game.restores, t.game.survival, 1);
  t.hold(stack_of("voxelmoor:stone", 4));
  t.game.survival.experience = ExperienceView{0.5f, 7, 90};
  death_respawn_kill(t.game);
  death::drops(t.game);
  t.push(PlayerInput(InputKind::Respawn));
  t.game.tick();
  EXPECT_EQ(t.game.survival.death.state, DeathState::Alive);
  EXPECT_EQ(t.game.inventory->main[0]->count, 4);
  // All three values stay, the fraction and the total included, where a respawn without the rule
  // resets them to the defaults.
  EXPECT_EQ(t.game.survival.experience, (ExperienceView{0.5f, 7, 90}));
  // The held kind must still match the kept stone; after real drops it is kNoHeldBlockKind.
  EXPECT_EQ(t.game.player.held_block_kind, BlockKind::from_name("voxelmoor:stone")->value);
}

TEST(Respawn, AnUnusableSavedPointIsForgottenWithOneChatEntry) {
  // The saved bed is gone.
  ActionGame t = with_world_spawn();
  testing::give_respawn_rules(t.game);
  ASSERT_TRUE(restore::restore_saved_respawn(t.game.driver, t.game.setup, t.game.survival, t.game.restores,
                                             SavedRespawn{respawn_point(3, 64, 3), false, 16.0f}));
  death_respawn_kill(t.game);
  death::drops(t.game);
  // The missing bed is noticed by the time the drops finish, before any request, but the point is
  // given up only by the respawn itself.
  EXPECT_EQ(t.game.survival.respawn.saved_unusable, 1);
  t.push(PlayerInput(InputKind::Respawn));
  t.game.tick();
  EXPECT_EQ(t.game.survival.death.state, DeathState::Alive);
  EXPECT_FALSE(t.game.setup.saved_respawn);
  EXPECT_EQ(t.game.survival.respawn.no_saved_respawn, 1);
  ASSERT_EQ(t.game.messages.command_feedback->size(), 1u);
  EXPECT_EQ(t.last_answer().kind, ChatKind::RespawnPointNotValid);
  EXPECT_EQ(t.last_answer().stamp, 1u);
  // The 16 stored with the saved point is not used when the player falls back to the world spawn,
  // which gives full health.
  EXPECT_EQ(t.game.survival.health_and_food.health, 20.0f);
  const IVec3& o = t.game.world.origin;
  EXPECT_EQ((std::array<double, 3>{t.game.player.position[0] + o.x, t.game.player.position[1] + o.y,
                                   t.game.player.position[2] + o.z}),
            (std::array<double, 3>{10.5, 64.0, -4.5}));
}

TEST(Respawn, AnAnchorGivesUpAChargeAndABrokenOneFallsBackToTheWorldSpawn) {
  const auto anchor_game = [](const char* charges = "3") {
    ActionGame t = with_world_spawn([&](WorldFixture& f) {
      f.set({3, 64, 3}, testing::block("voxelmoor:respawn_anchor", {{"charges", charges}}));
    });
    testing::give_respawn_rules(t.game);
    // EXPECT and not ASSERT, because this lambda returns a game and ASSERT needs a function that
    // returns void.
    EXPECT_TRUE(restore::restore_saved_respawn(t.game.driver, t.game.setup, t.game.survival, t.game.restores,
                                               SavedRespawn{respawn_point(3, 64, 3), false, 12.0f}));
    death_respawn_kill(t.game);
    death::drops(t.game);
    return t;
  };
  ActionGame t = anchor_game();
  t.push(PlayerInput(InputKind::Respawn));
  t.game.tick();
  EXPECT_EQ(t.game.survival.death.state, DeathState::Alive);
  // The first place round the anchor with a floor is to its north, facing it.
  EXPECT_EQ(t.game.player.position, (std::array<double, 3>{3.5, 64.0, 2.5}));
  EXPECT_EQ(t.game.player.yaw, (respawn_facing({3.5, 64.0, 2.5}, IVec3{3, 64, 3}) + 180.0f) * 0.017453292f);
  // The respawn takes one charge from the block itself, 3 to 2.
  EXPECT_EQ(t.game.world.world->state(BlockReads(t.game).block_at({3, 64, 3}))->properties.at("charges"), "2");
  // The 12 is the health stored with the saved point, in place of the full 20.
  EXPECT_EQ(t.game.survival.health_and_food.health, 12.0f);
  EXPECT_TRUE(t.game.messages.command_feedback->empty());
  // A point that worked is kept for the next death, and no chat entry is sent.
  EXPECT_TRUE(t.game.setup.saved_respawn);

  // Broken before the request: the player comes back at the world spawn and loses the point.
  ActionGame broken = anchor_game();
  // The anchor was still there when the drops ran. Removing it only now shows that the point is
  // checked again when the respawn happens, not taken from the earlier answer.
  ASSERT_TRUE(
      pipeline::set_with_updates(BlockChangeContext(broken.game).writes(), IVec3{3, 64, 3}, broken.game.blocks.air));
  broken.push(PlayerInput(InputKind::Respawn));
  broken.game.tick();
  EXPECT_EQ(broken.game.survival.death.state, DeathState::Alive);
  EXPECT_EQ(broken.game.player.position, (std::array<double, 3>{10.5, 64.0, 11.5}));
  EXPECT_EQ(BlockReads(broken.game).block_at({3, 64, 3}), broken.game.blocks.air);
  EXPECT_FALSE(broken.game.setup.saved_respawn);
  ASSERT_EQ(broken.game.messages.command_feedback->size(), 1u);
  EXPECT_EQ(broken.last_answer().kind, ChatKind::RespawnPointNotValid);

  // The last charge is given up like any other.
  ActionGame last = anchor_game("1");
  // One charge is enough: the player comes back and the block is left at 0, with no message.
  last.push(PlayerInput(InputKind::Respawn));
  last.game.tick();
  EXPECT_EQ(last.game.survival.death.state, DeathState::Alive);
  EXPECT_TRUE(last.game.messages.status.empty());
  EXPECT_EQ(last.game.world.world->state(BlockReads(last.game).block_at({3, 64, 3}))->properties.at("charges"), "0");
}

TEST(Respawn, ASavedPointThatCannotBeCheckedOffersNoRespawn) {
  // An anchor whose charge cannot be read is neither usable nor known to be gone.
  ActionGame t = with_world_spawn([](WorldFixture& f) {
    f.set({3, 64, 3}, testing::block("voxelmoor:respawn_anchor", {{"charges", "7"}}));
  });
  testing::give_respawn_rules(t.game);
  ASSERT_TRUE(restore::restore_saved_respawn(t.game.driver, t.game.setup, t.game.survival, t.game.restores,
                                             SavedRespawn{respawn_point(3, 64, 3), false, 20.0f}));
  death_respawn_kill(t.game);
  death::drops(t.game);
  // The world spawn is usable, but it is no way out while the saved point is in doubt. Falling
  // back would give up a point that may still be good, so the player is offered nothing.
  EXPECT_EQ(t.game.survival.death.state, DeathState::Dead);
  t.push(PlayerInput(InputKind::Respawn));
  t.game.tick();
  EXPECT_EQ(t.game.survival.death.state, DeathState::Dead);
  EXPECT_EQ(t.game.survival.respawn.pending, 0);
}

}  // namespace
}  // namespace loam
