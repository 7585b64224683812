#include "session/game/sky_light_phase.h"

#include <utility>

#include "session/game/loaded_game.h"

namespace loam::sky_light_phase {

void run(LoadedGame& game) {
  WorldPhaseState& phases = game.phases;
  SkyLightPoll poll = game.services.light->poll_sky_light(game);
  // A chunk keeps its first result; later ones and those of chunks the poll did not deliver go.
  for (auto& [chunk, data] : poll.pending) {
    if (poll.delivered.contains(chunk)) phases.sky_light_results.try_emplace(chunk, std::move(data));
  }
  poll.pending.clear();
  if (!poll.delivered.empty()) {
    phases.sky_lit_chunks.insert(poll.delivered.begin(), poll.delivered.end());
    ++game.ticks.light_revision;
  }
  if (phases.waiting_epoch != phases.relight_epoch) {
    // A new epoch makes every mark wait again.
    phases.relight_waiting.clear();
    for (const auto& [position, mark] : phases.relight_marks) {
      if (mark.state != 1 || mark.epoch != phases.relight_epoch) phases.relight_waiting.insert(position);
    }
    phases.waiting_epoch = phases.relight_epoch;
  }
  // Each waiting position is relit once, smallest first; a relight that marks more positions adds
  // them to the waiting set, so they are taken in their turn.
  while (!phases.relight_waiting.empty()) {
    const IVec3 position = *phases.relight_waiting.begin();
    phases.relight_waiting.erase(phases.relight_waiting.begin());
    game.services.light->relight(game, position);
    phases.relight_marks.insert_or_assign(position, RelightMark{1, phases.relight_epoch});
  }
}

}  // namespace loam::sky_light_phase
