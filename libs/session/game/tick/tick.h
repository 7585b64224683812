#pragma once

#include "session/game/state/tick_state.h"

namespace loam {

struct LoadedGame;

// The phases of one saved-world tick, in order. Each is filled by the work it names; until then it
// leaves the game as it is.
namespace tick {

void opening(LoadedGame& game);                 // 1: game time, clocks, weather, residency
void sky_light_and_relights(LoadedGame& game);  // 2
void scheduled_block_ticks(LoadedGame& game);   // 3
void scheduled_fluid_ticks(LoadedGame& game);   // 4
void random_block_ticks(LoadedGame& game);      // 5
void falling_blocks(LoadedGame& game);          // 6

// 7, the dead path: whether the respawn step runs this tick, then that step or the reduced tick.
bool respawn_triggered(LoadedGame& game);
void respawn_step(LoadedGame& game);
void dead_player_tick(LoadedGame& game);

void inputs(LoadedGame& game);                          // 8
void armour_and_enchantment_effects(LoadedGame& game);  // 9
void lodestone_compasses(LoadedGame& game);             // 10
void item_use_and_equipment(LoadedGame& game);          // 11
void slipperiness(LoadedGame& game);                    // 12
void fluids_and_breathing(LoadedGame& game);            // 13
void location_and_status_effects(LoadedGame& game);     // 14
void movement_preparation(LoadedGame& game);            // 15
void travel(LoadedGame& game);                          // 16
void fall_and_landing(LoadedGame& game);                // 17
void block_contacts(LoadedGame& game);                  // 18
void player_values_and_entities(LoadedGame& game);      // 19
void death_drops(LoadedGame& game);                     // 20
void end(LoadedGame& game);                             // 21, and the end of both dead-path endings

}  // namespace tick
}  // namespace loam
