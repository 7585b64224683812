#include "session/game/tick/tick.h"

#include "session/blocks/changes/relight.h"
#include "session/entities/pickup_records.h"
#include "session/game/actions/item_use_phase.h"
#include "session/game/player/breathing.h"
#include "session/game/player/death.h"
#include "session/game/player/equipment_values.h"
#include "session/game/player/player_survival.h"
#include "session/game/player/respawn_point.h"
#include "session/game/setup/respawning.h"
#include "session/game/state/loaded_game.h"
#include "session/game/tick/block_tick_runner.h"
#include "session/game/tick/contacts.h"
#include "session/game/tick/equipment_phase.h"
#include "session/game/tick/falling_blocks.h"
#include "session/game/tick/input_phase.h"
#include "session/game/tick/landing.h"
#include "session/game/tick/lodestone_phase.h"
#include "session/game/tick/movement_prep.h"
#include "session/game/tick/random_ticks.h"
#include "session/game/tick/sky_light_phase.h"
#include "session/game/tick/status_effects.h"
#include "session/game/tick/travel_phase.h"
#include "session/game/tick/upkeep.h"
#include "session/game/world/game_event_emission.h"
#include "session/game/world/sculk_delivery.h"

namespace loam {

namespace {

// A UUID as four big-endian words turned into its sixteen bytes.
std::optional<EntityUuid> entity_uuid_bytes(const std::optional<SavedUuid>& words) {
  if (!words) return std::nullopt;
  EntityUuid bytes{};
  for (std::size_t w = 0; w < 4; ++w) {
    const auto word = static_cast<std::uint32_t>((*words)[w]);
    for (std::size_t b = 0; b < 4; ++b) bytes[4 * w + b] = static_cast<std::uint8_t>(word >> (24 - 8 * b));
  }
  return bytes;
}

}  // namespace

void LoadedGame::advance_frame(FrameDuration elapsed) {
  const bool ran = frame_driver::run_ticks(driver, elapsed, [this] {
    driver.in_tick = 1;
    tick();
    driver.in_tick = 0;
    chest_lids::tick(chests.lids, inventory->screen);
    transfer_tick_records(items, orbs, outputs, queues);
    for (SplashEvent& splash : std::exchange(items.splash_events, {})) {
      WorldEvent event{driver.ticks_completed,
                       splash.position[0],
                       splash.position[1],
                       splash.position[2],
                       splash.motion[0],
                       splash.motion[1],
                       splash.motion[2],
                       static_cast<std::uint32_t>(splash.entity_id),
                       entity_uuid_bytes(splash.uuid)};
      game_events::emit_game_event_by(GameEventContext(*this), "voxelmoor:splash", splash.position, event.source);
      queues.world_events.push(std::move(event));
    }
    items::item_entity_snapshot(items);
    sculk_delivery::deliver_sculk_vibrations(*this);
  });
  if (ran) frame_driver::rebuild_published_view(*this);
}

void LoadedGame::tick() {
  tick::opening(*this);
  tick::sky_light_and_relights(*this);
  tick::scheduled_block_ticks(*this);
  tick::scheduled_fluid_ticks(*this);
  tick::random_block_ticks(*this);
  tick::falling_blocks(*this);
  if (survival.death.state != DeathState::Alive) {
    if (tick::respawn_triggered(*this)) {
      tick::respawn_step(*this);
    } else {
      tick::dead_player_tick(*this);
    }
    tick::end(*this);
    return;
  }
  tick::inputs(*this);
  tick::armour_and_enchantment_effects(*this);
  tick::lodestone_compasses(*this);
  tick::item_use_and_equipment(*this);
  tick::slipperiness(*this);
  tick::fluids_and_breathing(*this);
  tick::location_and_status_effects(*this);
  tick::movement_preparation(*this);
  tick::travel(*this);
  tick::fall_and_landing(*this);
  tick::block_contacts(*this);
  tick::player_values_and_entities(*this);
  tick::death_drops(*this);
  tick::end(*this);
}

namespace tick {

// Then the block light the commits left waiting, overlapping changes together.
void sky_light_and_relights(LoadedGame& game) {
  sky_light_phase::run(game);
  relight::relight_pending_block_light(game.world, game.changes);
}
void scheduled_block_ticks(LoadedGame& game) { block_tick_runner::run_block_ticks(game); }
void random_block_ticks(LoadedGame& game) { random_ticks::run(game); }
void falling_blocks(LoadedGame& game) { loam::falling_blocks::run(game); }

// Inputs sent while dead are lost; only a respawn request counts.
bool respawn_triggered(LoadedGame& game) {
  respawning::trigger(game.survival, game.setup, game.restores, game.driver,
                      respawning::drain_inputs(game.driver.input_ring));
  loam::update_respawn_availability(RespawnRecords(game));
  return game.survival.respawn.pending == 1 && game.survival.respawn.available != 0;
}

// A respawn that fails, or waits for the world spawn, leaves the request in place and runs the
// reduced tick; the next tick tries again.
void respawn_step(LoadedGame& game) {
  bool respawned = false;
  if (Result<void> done = respawning::step(game, respawned); !done) {
    game.messages.status.push_back(std::string(kCannotRespawn) + done.error().to_string());
  }
  if (!respawned) {
    dead_player_tick(game);
    return;
  }
  respawning::tick_items(game);
}

void dead_player_tick(LoadedGame& game) {
  respawning::settle_dead_player(game.player, game.setup, game.opening);
  respawning::tick_items(game);
}

void inputs(LoadedGame& game) { input_phase::run(game); }
void armour_and_enchantment_effects(LoadedGame& game) {
  equipment_phase::refresh_armor(*game.inventory, game.player.attributes, game.installed, game.player_phases,
                                 game.survival, game.messages);
  equipment_phase::tick_effects(game);
}
void lodestone_compasses(LoadedGame& game) { (void)lodestone_phase::run(game); }
// Breathing reads the oxygen bonus the equipment gave before this tick's refresh.
void item_use_and_equipment(LoadedGame& game) {
  item_use_phase::validate(ItemUseRecords(game));
  survival::apply_consume_results(survival::ConsumeRecords(game));
  game.player_phases.oxygen_before_refresh = game.player.values.oxygen_bonus;
  equipment_values::refresh_before_breathing(EquipmentValueContext(game));
  // Chest loot counts equipped luck only for the inventory the tick last refreshed.
  game.player_phases.equipment_refresh_revision = game.inventory->revision;
}
void slipperiness(LoadedGame& game) { movement_prep::slipperiness(game); }
void fluids_and_breathing(LoadedGame& game) { breathing::run(game); }
void location_and_status_effects(LoadedGame& game) {
  status_effects::run(game);
  equipment_values::refresh_knockback_resistance(EquipmentValueContext(game));
}
void movement_preparation(LoadedGame& game) { movement_prep::run(game); }
void travel(LoadedGame& game) { travel_phase::run(game); }
void fall_and_landing(LoadedGame& game) { landing::run(game); }
void block_contacts(LoadedGame& game) { contacts::run(game); }

// Dropped items and orbs move within the upkeep; their records reach the client through the frame driver.
void player_values_and_entities(LoadedGame& game) { upkeep::run(game); }

void death_drops(LoadedGame& game) { death::drops(game); }

// Whichever way a tick ends, the counter grows by one and the restored chunks join the scheduled ones.
void end(LoadedGame& game) {
  // The respawn availability of every tick; a dead player's tick has made it already.
  if (game.survival.death.state == DeathState::Alive) loam::update_respawn_availability(RespawnRecords(game));
  ++game.driver.ticks_completed;
  game.ticks.scheduled_tick_chunks.merge(game.ticks.restored_tick_chunks);
  game.ticks.restored_tick_chunks.clear();
}

}  // namespace tick
}  // namespace loam
