#include <algorithm>
#include <cmath>
#include <cstdio>

#include "session/entities/chat_entry.h"
#include "session/entities/entity_worlds.h"
#include "session/entities/item_drops.h"
#include "session/entities/orb_tick.h"
#include "session/entities/player_view.h"
#include "session/entities/respawn_reset.h"
#include "session/game/actions/item_use_phase.h"
#include "session/game/demo/session.h"
#include "session/game/setup/respawning.h"
#include "session/game/state/saved_entity_world.h"
#include "session/game/tick/input_phase.h"
#include "session/game/tick/upkeep.h"
#include "session/items/inventory_inputs.h"

namespace loam {
namespace {

// The demo cells with the player's experience record, so that a picked-up orb's value is credited.
class DemoOrbWorld final : public EntityWorld {
 public:
  explicit DemoOrbWorld(Session& session) : session_(session), blocks_(session.world) {}

  DVec3 move_box(const Aabb& box, const DVec3& motion, bool on_ground) override {
    return blocks_.move_box(box, motion, on_ground);
  }
  bool box_is_free(const Aabb& box) override { return blocks_.box_is_free(box); }
  std::optional<IVec3> find_supporting_block(const DVec3& position, double half_width, const DVec3& offset) override {
    return blocks_.find_supporting_block(position, half_width, offset);
  }
  bool add_experience(std::int32_t points) override {
    SurvivalState& s = session_.survival;
    ExperienceView experience = s.experience;
    if (!Experience::add_points(experience, s.score, points)) return false;
    s.experience = experience;
    return true;
  }

 private:
  Session& session_;
  DemoEntityWorld blocks_;
};

// The demo world's origin is the world's own. A death recorded in this tick already makes the items'
// player a spectator, while the orbs keep the game mode and only lose their pickup in the dead tick.
void tick_entities(Session& session, bool alive) {
  entity_ticks::EntityTickPlayer player;
  player.position = session.player.position;
  player.pose = session.player.pose;
  player.item_mode = session.dead() ? GameMode::Spectator : session.player.game_mode;
  player.orb_mode = session.player.game_mode;
  player.orb_pickup = alive;
  player.inventory = &session.inventory;
  player.random = &session.randoms[0];
  DemoEntityWorld items(session.world);
  DemoOrbWorld orbs(session);
  entity_ticks::run(player, entity_ticks::EntityTickWorlds{session.items, items, session.orbs, orbs, true},
                    alive ? &session.recipes : nullptr);
  // The window reads the items' snapshot.
  items::item_entity_snapshot(session.items);
}

}  // namespace

void Session::tick() {
  const Pose start_pose = player.pose;
  MovementSpeeds speeds = movement_speeds();
  const bool sprinting_at_start = player.sprinting != 0;
  const float start_speed = sprinting_at_start ? speeds.sprint : speeds.walk;
  run_block_checks();
  if (dead()) {
    death_step();
    // The demo respawns at once where the saved world only requests it: its spawn is always known.
    const bool respawned =
        respawning::drain_inputs(driver.input_ring) && survival.death.state == DeathState::RespawnAvailable;
    if (respawned) respawn();
    if (!respawned) {
      // The dead view steps at the walking speed the tick started with, and the pose step runs as while
      // alive. The demo's walking speed is the base 0.1; its speeds and scale are finite, so the saved
      // world's clamp answers as its own did.
      const respawn_reset::DeadViewStep step{player.position, pose_eye_height(start_pose), speeds.walk / 0.1f,
                                             player.flying != 0, fov_effect_scale};
      respawn_reset::settle_dead_player(
          player, step, respawn_reset::DeadTickRules{.view = DeadViewRules{.steps_walk = false}, .updates_pose = true},
          [this] { update_pose(); });
      tick_entities(*this, false);
    }
    ++driver.ticks_completed;
    return;
  }

  input_phase::run(*this);
  refresh_armor();
  item_use_phase::validate(ItemUseRecords(*this));
  apply_consume_outcomes();
  status_effects_step();
  speeds = movement_speeds();
  const std::array<double, 3> before_move = player.position;
  movement_step(speeds);
  landing_step(DVec3{player.position[0] - before_move[0], player.position[1] - before_move[1],
                     player.position[2] - before_move[2]});
  pose_and_view_step(start_pose, start_speed);
  if (std::holds_alternative<CraftingTableScreen>(inventory->screen)) {
    const IVec3 table = std::get<CraftingTableScreen>(inventory->screen).position;
    const BlockKind block = world.block_at(table);
    const bool still_table = block.kind_class() != BlockKind::kWoodClass && block.byte(0) == BlockKind::kCraftingTable;
    if (!still_table || !crafting_table_in_reach(player.position, table, player.pose, creative())) {
      if (std::optional<std::vector<ItemStack>> returned = PlayerInventory::make_mut(inventory).toggle_screen()) {
        for (ItemStack& stack : *returned) throw_item_from_player(std::move(stack), true);
      }
    }
  }
  tick_entities(*this, true);
  item_use_phase::tick(ItemUseRecords(*this));
  apply_consume_outcomes();
  refresh_held_kind();
  attack_charge_step();
  food_step();
  if (!dead() && survival.health_and_food.health <= 0.0f) {
    record_death(DeathCause::Starvation);
    death_step();
  }
  ++driver.ticks_completed;
}

void Session::answer_commands_not_available() {
  ChatEntry entry;
  entry.kind = ChatKind::CommandsNotAvailable;
  append_command_feedback(command_feedback, std::move(entry), next_tick_stamp(driver.ticks_completed));
}

void Session::attack_charge_step() {
  const ActiveRegistries registries = this->registries();
  if (Result<void> refreshed = attack_cooldown::refresh_player(player.actions.attack_cooldown, *inventory,
                                                               player.effects, registries, false);
      !refreshed) {
    write_step_error("player attack speed equipment: ", refreshed.error());
  }
  if (const std::optional<double>& speed = player.actions.attack_cooldown.value) {
    player.values.attack_speed = static_cast<double>(static_cast<float>(*speed));
  }
  upkeep::charge_attack(player, *inventory, player_phases.attack_indicator);
}

// No held block is air.
void Session::refresh_held_kind() {
  static_assert(kNoHeldBlockKind == BlockKind::kAir);
  player.held_block_kind = published_view::held_block_kind(*inventory);
}

// The demo's score starts again with the survival values while the experience stays; its death
// record simply ends.
void Session::respawn() {
  const respawn_reset::Arrival arrival{{spawn[0], spawn[1], spawn[2]}, spawn[3], spawn[4], 20.0f};
  respawn_reset::reset_player(player, survival, respawn_reset::Body{inventory, randoms[0], randoms[1]}, arrival,
                              respawn_reset::Rules{.keep_inventory = false,
                                                   .empties_inventory = false,
                                                   .keeps_experience = true,
                                                   .stands_up = false,
                                                   .selects_first_slot = true,
                                                   .zero_first_random = true,
                                                   .score_starts_again = true,
                                                   .puts_out_fire = false});
  survival.death = DeathRecord{};
  survival.respawn.player_dead = 0;
  player_phases = PlayerPhaseState{};
  item_use = ItemUseOutputs{};
  player.actions.attack_cooldown = demo_attack_cooldown();
  player.values.attack_speed = 4.0;
  survival.fall_damage.safe_fall_distance = AttributeInstance{3.0, {}};
  survival.fall_damage.fall_damage_multiplier = AttributeInstance{1.0, {}};
  refresh_held_kind();
  refresh_armor();
}

}  // namespace loam
