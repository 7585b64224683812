#include "session/game/demo/demo_tick.h"

#include <variant>

#include "session/entities/entity_worlds.h"
#include "session/entities/item_drops.h"
#include "session/entities/orb_tick.h"
#include "session/entities/player_view.h"
#include "session/entities/respawn_reset.h"
#include "session/game/actions/item_use_phase.h"
#include "session/game/demo/demo_survival.h"
#include "session/game/demo/demo_travel.h"
#include "session/game/demo/session.h"
#include "session/game/setup/respawning.h"
#include "session/game/state/saved_entity_world.h"
#include "session/game/tick/equipment_phase.h"
#include "session/game/tick/input_phase.h"
#include "session/game/tick/upkeep.h"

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

// The demo world's origin is the world's own. A death recorded in this tick (a landing that kills)
// already makes the items' player a spectator and stops the orbs' pickup, while the orbs keep the game
// mode. Only the living tick updates the recipe book.
void tick_entities(Session& session, bool living_tick) {
  entity_ticks::EntityTickPlayer player;
  player.position = session.player.position;
  player.pose = session.player.pose;
  player.item_mode = session.dead() ? GameMode::Spectator : session.player.game_mode;
  player.orb_mode = session.player.game_mode;
  player.orb_pickup = !session.dead();
  player.inventory = &session.inventory;
  player.random = &session.randoms[0];
  DemoEntityWorld items(session.world);
  DemoOrbWorld orbs(session);
  entity_ticks::run(player, entity_ticks::EntityTickWorlds{session.items, items, session.orbs, orbs, true},
                    living_tick ? &session.recipes : nullptr);
  // The window reads the items' snapshot.
  items::item_entity_snapshot(session.items);
}

// The demo world as the upkeep reaches it: its blocks by kind, with no chests, its hurt rules and
// standard error for a failed rule.
struct DemoUpkeep {
  static constexpr bool kHasChests = false;

  Session& session;

  std::array<bool, 3> pose_fits() const {
    const BlockWorld& world = session.world;
    const std::array<double, 3>& feet = session.player.position;
    return {travel::demo_box_free(world, feet, 1.8), travel::demo_box_free(world, feet, 1.5),
            travel::demo_box_free(world, feet, 0.6)};
  }
  // The demo's only screen bound to a block is the crafting table's.
  bool screen_stays_open() const {
    const auto* table = std::get_if<CraftingTableScreen>(&session.inventory->screen);
    if (table == nullptr) return true;
    const IVec3 position = table->position;
    const BlockKind block = session.world.block_at(position);
    const bool still_table = block.kind_class() != BlockKind::kWoodClass && block.byte(0) == BlockKind::kCraftingTable;
    return still_table &&
           crafting_table_in_reach(session.player.position, position, session.player.pose, session.creative());
  }
  void throw_item_from_player(ItemStack stack, bool no_thrower) {
    session.throw_item_from_player(std::move(stack), no_thrower);
  }
  void tick_entities() { loam::tick_entities(session, true); }
  void apply_consume_outcomes() { session.apply_consume_outcomes(); }
  // The demo publishes the attack speed its cooldown holds.
  Result<void> refresh_attack_cooldown() {
    PlayerState& player = session.player;
    Result<void> refreshed = attack_cooldown::refresh_player(player.actions.attack_cooldown, *session.inventory,
                                                             player.effects, session.registries(), false);
    if (const std::optional<double>& speed = player.actions.attack_cooldown.value) {
      player.values.attack_speed = static_cast<double>(static_cast<float>(*speed));
    }
    return refreshed;
  }
  // The demo's hurt records no death, so a starvation death is the step's, as "other".
  void starve() {
    Result<DemoHurt> hurt = demo_survival::hurt_player(session, "voxelmoor:starve");
    if (!hurt) {
      write_step_error("player starvation damage: ", hurt.error());
    } else {
      demo_survival::hurt_feedback(session, "voxelmoor:starve", *hurt);
    }
  }
  void record_death(DeathCause cause) { demo_survival::record_death(session, cause); }
  void report(std::string_view prefix, const Error& error) { write_step_error(prefix, error); }
};

upkeep::UpkeepRecords upkeep_records(Session& session) {
  return upkeep::UpkeepRecords{session.player,        session.inventory, session.survival,
                               session.player_phases, session.item_use,  session.food_rules};
}

}  // namespace

namespace demo_tick {

TickStart opening(Session& session) {
  const travel::MovementSpeeds speeds = travel::demo_movement_speeds(session.player);
  return TickStart{session.player.pose, speeds.walk, session.player.sprinting != 0 ? speeds.sprint : speeds.walk};
}

void scheduled_block_ticks(Session& session) { session.run_block_checks(); }

// Inputs sent while dead are lost; only a respawn request counts.
bool respawn_triggered(Session& session) {
  return respawning::drain_inputs(session.driver.input_ring) &&
         session.survival.death.state == DeathState::RespawnAvailable;
}

// The demo's score starts again with the survival values while the experience stays; its death
// record simply ends.
void respawn_step(Session& session) {
  const std::array<float, 5>& spawn = session.spawn;
  const respawn_reset::Arrival arrival{{spawn[0], spawn[1], spawn[2]}, spawn[3], spawn[4], 20.0f};
  respawn_reset::reset_player(session.player, session.survival,
                              respawn_reset::Body{session.inventory, session.randoms[0], session.randoms[1]}, arrival,
                              respawn_reset::Rules{.keep_inventory = false,
                                                   .empties_inventory = false,
                                                   .keeps_experience = true,
                                                   .stands_up = false,
                                                   .selects_first_slot = true,
                                                   .zero_first_random = true,
                                                   .score_starts_again = true,
                                                   .puts_out_fire = false});
  session.survival.death = DeathRecord{};
  session.survival.respawn.player_dead = 0;
  session.player_phases = PlayerPhaseState{};
  session.item_use = ItemUseOutputs{};
  session.player.actions.attack_cooldown = demo_attack_cooldown();
  session.player.values.attack_speed = 4.0;
  session.survival.fall_damage.safe_fall_distance = AttributeInstance{3.0, {}};
  session.survival.fall_damage.fall_damage_multiplier = AttributeInstance{1.0, {}};
  session.refresh_held_kind();
  armour_and_enchantment_effects(session);
}

// The dead view steps at the walking speed the tick started with, and the pose step runs as while
// alive. The demo's walking speed is the base 0.1; its speeds and scale are finite, so the saved
// world's clamp answers as its own did.
void dead_player_tick(Session& session, const TickStart& start) {
  PlayerState& player = session.player;
  const respawn_reset::DeadViewStep step{player.position, pose_eye_height(start.pose), start.walk_speed / 0.1f,
                                         player.flying != 0, session.fov_effect_scale};
  respawn_reset::settle_dead_player(
      player, step, respawn_reset::DeadTickRules{.view = DeadViewRules{.steps_walk = false}, .updates_pose = true},
      [&session] { upkeep::settle_pose(session.player, session.player_phases, DemoUpkeep{session}); });
  tick_entities(session, false);
}

void inputs(Session& session) { input_phase::run(session); }
void armour_and_enchantment_effects(Session& session) {
  equipment_phase::refresh_armor(
      *session.inventory, session.player.attributes, [&session] { return session.registries(); }, session.player_phases,
      session.survival, write_step_error);
}

void item_use_and_equipment(Session& session) {
  item_use_phase::validate(ItemUseRecords(session));
  session.apply_consume_outcomes();
}

// The demo's walking speed is the base 0.1; its speeds and scale are finite, so the saved world's
// clamp answers as its own did.
void player_values_and_entities(Session& session, const TickStart& start) {
  const upkeep::ViewStart view{pose_eye_height(start.pose), start.speed / 0.1f, session.player.flying != 0,
                               session.fov_effect_scale};
  DemoUpkeep world{session};
  upkeep::run(upkeep_records(session), view, world);
}

// The demo counts its tick as the saved world does; it has no restored chunks to schedule.
void end(Session& session) { ++session.driver.ticks_completed; }

}  // namespace demo_tick
}  // namespace loam
