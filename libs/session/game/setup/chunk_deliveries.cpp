/*
 * Empties the queue of delivered chunks into the loaded game, front to back. A delivery with a
 * ticket must commit its read first; the residency state then decides whether the chunk is
 * refused, resident or only to be parked. An unknown chunk that brings blocks is installed whole,
 * while other accepted deliveries add just their side documents. Problems become diagnostics, and
 * the flags tell the caller what changed.
 */
#include "session/game/setup/chunk_deliveries.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/sculk_listeners.h"
#include "session/game/world/spawn_chunks.h"
#include "session/game/world/tick_scheduling.h"
#include "session/residency/chunk_intake.h"
#include "session/residency/residency.h"
#include "session/residency/residency_state.h"

namespace loam {
namespace chunk_deliveries {

using chunk_intake::accept;
using chunk_intake::Acceptance;
using chunk_intake::entity_document_matches;
using chunk_intake::install_side_documents;
using chunk_intake::kEntityMismatch;
using residency::unpark_orderings;

namespace {

// Installs a delivered block chunk with its ticks, side documents and heightmaps; a chunk that is only
// wanted by the respawn window is parked at once.
void install_new_chunk(LoadedGame& game, ChunkDelivery& delivery, bool resident, ResidencyFlags& flags,
                       std::vector<IntakeProblem>& problems) {
  const ChunkPos c = delivery.pos;
  LoadedWorld& source = *delivery.block_chunk;
  // The tick lists are copied out before take_overlay_chunk takes over the source's data. A chunk
  // without an entry simply has empty lists.
  std::vector<TickRecord> fluid_ticks, block_ticks;
  if (auto it = source.fluid_ticks.find(c); it != source.fluid_ticks.end()) fluid_ticks = it->second;
  if (auto it = source.block_ticks.find(c); it != source.block_ticks.end()) block_ticks = it->second;

  // The slot stays "wanted" if no entities came or they belong to another chunk. A mismatch is
  // reported, but the blocks are still installed.
  EntitySlot entity_field = EntitySlot::wanted();
  if (delivery.entities) {
    if (entity_document_matches(*delivery.entities, c)) {
      entity_field = std::move(*delivery.entities);
    } else {
      problems.push_back({"entity chunk", c, Error::msg(std::string(kEntityMismatch))});
    }
  }

  std::optional<SpawnHeightmaps> heightmaps = std::move(delivery.heightmaps);
  if (heightmaps) {
    if (Result<void> checked = spawn_heightmaps::check_for_world(*heightmaps, game.heightmap, game.world); !checked) {
      problems.push_back({"heightmap chunk", c, std::move(checked.error())});
      // Only the heightmaps are given up here; the chunk itself carries on without them.
      heightmaps.reset();
    }
  }

  const std::size_t before = game.world.world->block_states.size();
  // The delivery's world is dropped after this, so its arrays are handed over and renumbered where
  // they lie instead of being copied beside it.
  const std::expected<bool, OverlayError> copied = game.world_mut().take_overlay_chunk(source, c.x, c.z);
  if (!copied) {
    problems.push_back({"chunk", c, Error::msg(std::string(overlay_error_text(copied.error())))});
    return;
  }
  // Nothing below has run yet, so on this return, as on the error above, POI, entities, heightmaps
  // and flags are untouched.
  if (!*copied) return;

  if (delivery.poi) {
    if (Result<void> stored = residency::store_poi_chunk(game.residency, c, std::move(delivery.poi)); !stored)
      problems.push_back({"POI chunk", c, std::move(stored.error())});
  }
  // Fills a missing or still wanted slot only, so entity data that is already there is not
  // replaced by this delivery.
  if (auto it = game.residency.entity_slots.find(c); it == game.residency.entity_slots.end() || it->second.is_wanted())
    game.residency.entity_slots.insert_or_assign(c, std::move(entity_field));
  game.residency.entity_collision_cache.insert_or_assign(c, std::nullopt);
  if (heightmaps) game.heightmaps_mut().insert_or_assign(c, Shared<SpawnHeightmaps>::make(std::move(*heightmaps)));
  // Taking the chunk may add block states to the world. If the count went from 500 to 503, the
  // tables kept per state must grow before the chunk is indexed.
  if (game.world.world->block_states.size() != before)
    spawn_chunks::extend_state_tables(game.world, game.states, game.heightmap);

  if (resident) {
    // insert() reports false for a chunk indexed earlier. Its scheduled ticks are then unparked
    // and the delivered lists go unused; indexing those as well would schedule the chunk a second
    // time.
    if (!game.residency.indexed_chunks.insert(c).second) {
      unpark_orderings(game.scheduled, c);
    } else {
      tick_scheduling::index_resident_chunk(game.driver, game.scheduled, game.ticks, game.messages.diagnostics, c.x,
                                            c.z, fluid_ticks, block_ticks);
    }
    index_sculk_listeners(game.world, game.residency.sculk, game.messages.diagnostics, c);
    flags.resident_changed = true;
  } else {
    // Extracting the node moves the chunk out of the live map without copying it. It was installed
    // just above, so an empty node means broken state and is fatal. resident_changed is left
    // alone, as no resident chunk was added.
    auto node = game.world_mut().chunks.extract(c);
    if (node.empty()) fatal("imported respawn chunk");
    game.residency.parked_chunks.insert_or_assign(c, std::move(node.mapped()));
  }
  flags.changed = true;
}

}  // namespace

void take_deliveries(LoadedGame& game, ResidencyFlags& flags) {
  while (!game.residency.deliveries.empty()) {
    ChunkDelivery delivery = std::move(game.residency.deliveries.front());
    // Popped before any work, so the early continue below cannot meet the same delivery again.
    game.residency.deliveries.pop_front();
    const ChunkPos c = delivery.pos;

    std::optional<CommittedRead> committed;
    if (delivery.ticket) {
      Result<CommittedRead> read = WorldHandle::commit_read(*delivery.ticket);
      if (!read) {
        // The read could not be committed, so nothing of the delivery is used; the position is
        // noted and the loop goes on.
        game.residency.stream_notices.insert(c);
        continue;
      }
      committed.emplace(std::move(*read));
    }

    // Problems are only collected while the world handle is locked, and written out after its release.
    std::vector<IntakeProblem> problems;
    const Acceptance acceptance = accept(game.residency, c);
    if (acceptance != Acceptance::Refused) {
      // Blocks are installed only for a chunk not yet known. For a known one the delivered blocks
      // are passed over, so the existing chunk is not overwritten.
      const bool known = residency::chunk_known(game.residency, *game.world.world, c);
      if (delivery.block_chunk && !known) {
        install_new_chunk(game, delivery, acceptance == Acceptance::Resident, flags, problems);
      } else {
        install_side_documents(game.residency, game.world, delivery, acceptance == Acceptance::Resident, flags,
                               problems);
      }
    }
    if (committed) committed->release();
    // Frees what the delivery still holds before the messages are formatted. The problems carry
    // their own position and error.
    delivery = ChunkDelivery{};
    for (const IntakeProblem& p : problems)
      game.messages.diagnostics.push_back(
          fmt::format("{} {}, {}: {}", p.label, p.chunk.x, p.chunk.z, p.error.to_string()));
  }
}

}  // namespace chunk_deliveries
}  // namespace loam
