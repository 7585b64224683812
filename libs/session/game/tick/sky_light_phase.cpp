#include "session/game/tick/sky_light_phase.h"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/relight.h"
#include "session/game/state/loaded_game.h"

namespace loam::sky_light_phase {

namespace {

std::optional<LightHeightRange> light_range(const LoadedGame& game) {
  return LightHeightRange::make(game.opening.light_min_y, game.opening.light_top);
}

// Light that cannot be recomputed leaves its blocks as they were saved, dark where a block was
// removed: the player is told why, once for each reason; light elsewhere goes on.
void report_light_failures(LoadedGame& game) {
  const auto report = [&](std::string text) {
    if (game.phases.light_failures_reported.insert(text).second) game.messages.warnings.push_back(std::move(text));
  };
  for (std::string& sky : game.changes.sky_light.take_failure_reports())
    report("sky light cannot be recomputed: " + sky);
  if (std::optional<std::string> block = std::exchange(game.changes.block_light_failure, std::nullopt))
    report("block light cannot be recomputed: " + *block);
}

// Looks at the sky-light worker without waiting. A result the tracker applied writes the live world's
// sky light; its chunks are remeshed and published as any other relit chunk.
std::set<ChunkPos> poll_sky_light(LoadedGame& game) {
  SkyLightTracker& tracker = game.changes.sky_light;
  std::set<ChunkPos> delivered = tracker.poll(game.world.world, light_range(game));
  if (delivered.empty()) return delivered;
  for (auto& [chunk, before] : tracker.relit_chunks) game.changes.relit_chunks.try_emplace(chunk, std::move(before));
  tracker.relit_chunks.clear();
  game.changes.changed_chunks.insert(delivered.begin(), delivered.end());
  ++game.changes.world_revision;
  // The published view's change counter is what sends the world to the mesher: without this step
  // the faces round a removed block would keep the light they had when it was removed.
  ++game.world.change_epoch;
  return delivered;
}

}  // namespace

void run(LoadedGame& game) {
  WorldPhaseState& phases = game.phases;
  const std::set<ChunkPos> delivered = poll_sky_light(game);
  if (!delivered.empty()) {
    phases.sky_lit_chunks.insert(delivered.begin(), delivered.end());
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
  const BlockReads reads(game);
  while (!phases.relight_waiting.empty()) {
    const IVec3 position = *phases.relight_waiting.begin();
    phases.relight_waiting.erase(phases.relight_waiting.begin());
    if (const std::optional<IVec3> at = reads.absolute_position(position))
      relight::relight_captured_range(game.world, game.changes, *at);
    phases.relight_marks.insert_or_assign(position, RelightMark{1, phases.relight_epoch});
  }
  report_light_failures(game);
}

}  // namespace loam::sky_light_phase
