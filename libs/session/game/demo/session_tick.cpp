/*
 * Runs one demo tick as a fixed order of phases over the shared `Session`: after the opening and
 * the block checks, a dead player takes a short branch and a living one the full list, and both
 * finish through `demo_tick::end`.
 */
#include "session/entities/chat_entry.h"
#include "session/entities/published_view.h"
#include "session/game/demo/demo_tick.h"
#include "session/game/demo/session.h"

namespace loam {

// The saved world's list of phases, those the demo's world has nothing for left out (see demo_tick.h).
void Session::tick() {
  const demo_tick::TickStart start = demo_tick::opening(*this);
  demo_tick::scheduled_block_ticks(*this);
  if (dead()) {
    demo_tick::death_drops(*this);
    if (demo_tick::respawn_triggered(*this)) {
      demo_tick::respawn_step(*this);
    } else {
      demo_tick::dead_player_tick(*this, start);
    }
    demo_tick::end(*this);
    return;
  }
  demo_tick::inputs(*this);
  demo_tick::armour_and_enchantment_effects(*this);
  demo_tick::item_use_and_equipment(*this);
  demo_tick::location_and_status_effects(*this);
  // A copy, taken before the preparation and the travel change the position, so the landing step
  // gets the tick's height change: from y 3.5 to 3.0 it is -0.5.
  const std::array<double, 3> before_move = player.position;
  demo_tick::movement_preparation(*this);
  demo_tick::travel(*this);
  demo_tick::fall_and_landing(*this, player.position[1] - before_move[1]);
  demo_tick::player_values_and_entities(*this, start);
  // A death during the phases above drops its stacks in this same tick, not at the next one's dead
  // branch.
  demo_tick::death_drops(*this);
  demo_tick::end(*this);
}

void Session::answer_commands_not_available() {
  ChatEntry entry;
  entry.kind = ChatKind::CommandsNotAvailable;
  append_command_feedback(command_feedback, std::move(entry), next_tick_stamp(driver.ticks_completed));
}

// No held block is air.
void Session::refresh_held_kind() {
  static_assert(kNoHeldBlockKind == BlockKind::kAir);
  player.held_block_kind = published_view::held_block_kind(*inventory);
}

}  // namespace loam
