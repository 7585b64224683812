/*
 * Moves delivered chunks from the residency queue into the running game. For each delivery
 * take_deliveries commits its read ticket, if it has one, decides by the chunk windows whether the
 * chunk is wanted, and then installs either a new chunk or just the side documents of a known one.
 * A new chunk ends up resident and indexed for ticks, or parked when only the respawn window holds
 * it. The committed read stays held during the installation, so problems are gathered in a list
 * and become diagnostics after its release. The flags tell the caller whether anything changed and
 * whether resident chunks were affected.
 */
#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "session/game/loaded_game.h"
#include "session/residency/residency.h"

namespace loam {
namespace {

enum class Acceptance : std::uint8_t { Resident, RespawnOnly, Refused };

// The resident window is asked first, so a chunk inside both windows becomes resident. Without a
// resident window there is no limit, and any chunk is accepted as resident.
Acceptance accept(const LoadedGame& game, ChunkPos chunk) {
  const ResidencyState& r = game.residency;
  if (!r.resident_window || r.resident_window->holds(chunk)) return Acceptance::Resident;
  if (window_holds(r.respawn_window, chunk)) return Acceptance::RespawnOnly;
  return Acceptance::Refused;
}

// A failure here costs only the heightmaps: the caller reports it, drops them and still installs
// the chunk. The bounds must equal those of the dimension exactly.
Result<void> check_heightmaps(const LoadedGame& game, const SpawnHeightmaps& heightmaps) {
  if (!game.heightmap.tags) return fail("heightmap tags are unavailable");
  if (!spawn_heightmaps::primed(heightmaps)) return fail("spawn heightmaps have not been primed");
  if (heightmaps.min_y != game.world.min_y || heightmaps.max_y != game.world.top)
    return fail("heightmap bounds differ from the dimension");
  return {};
}

bool entity_document_matches(const EntitySlot& slot, ChunkPos chunk) {
  // A slot without a document has no position to compare, so it passes; this test also guards the
  // double dereference below.
  if (!slot.is_present()) return true;
  const EntityChunk& document = **slot.document;
  return document.x == chunk.x && document.z == chunk.z;
}

constexpr std::string_view kEntityMismatch = "entity chunk position mismatch";

void unpark_orderings(LoadedGame& game, ChunkPos chunk) {
  for (std::optional<TickOrdering>* ordering : {&game.scheduled.fluid_ordering, &game.scheduled.block_ordering}) {
    // An ordering that cannot take the chunk back is dropped as a whole, not just for this chunk.
    // Orderings that are already absent are skipped.
    if (*ordering && !(*ordering)->unpark_chunk(chunk.x, chunk.z)) ordering->reset();
  }
}

}  // namespace

void LoadedGame::install_new_chunk(ChunkDelivery& delivery, bool resident, ResidencyFlags& flags,
                                   std::vector<IntakeProblem>& problems) {
  const ChunkPos c = delivery.pos;
  LoadedWorld& source = *delivery.block_chunk;
  // The ticks are copied out first because the overlay step below takes the source world apart,
  // and the index needs them afterwards.
  std::vector<TickRecord> fluid_ticks, block_ticks;
  if (auto it = source.fluid_ticks.find(c); it != source.fluid_ticks.end()) fluid_ticks = it->second;
  if (auto it = source.block_ticks.find(c); it != source.block_ticks.end()) block_ticks = it->second;

  // Wanted is the fallback: with no entity data, or with a document for another position, the slot
  // stays open for a later delivery to fill.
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
    if (Result<void> checked = check_heightmaps(*this, *heightmaps); !checked) {
      problems.push_back({"heightmap chunk", c, std::move(checked.error())});
      heightmaps.reset();
    }
  }

  const std::size_t before = world.world->block_states.size();
  // The delivery's world is dropped after this, so its arrays are handed over and renumbered where
  // they lie instead of being copied beside it.
  const std::expected<bool, OverlayError> copied = world_mut().take_overlay_chunk(source, c.x, c.z);
  // An error is reported and ends the installation, while a plain false ends it without a problem.
  // In both cases the POI data, heightmaps and entity slot are left alone and no flag is set.
  if (!copied) {
    problems.push_back({"chunk", c, Error::msg(std::string(overlay_error_text(copied.error())))});
    return;
  }
  if (!*copied) return;

  if (delivery.poi) {
    if (Result<void> stored = store_poi_chunk(c.x, c.z, std::move(delivery.poi)); !stored)
      problems.push_back({"POI chunk", c, std::move(stored.error())});
  }
  // A slot that is already settled wins over the delivered one, so entity data already held for
  // the chunk is not overwritten.
  if (auto it = residency.entity_slots.find(c); it == residency.entity_slots.end() || it->second.is_wanted())
    residency.entity_slots.insert_or_assign(c, std::move(entity_field));
  // The empty entry discards collision data cached from earlier entities of this chunk.
  residency.entity_collision_cache.insert_or_assign(c, std::nullopt);
  if (heightmaps) heightmaps_mut().insert_or_assign(c, Shared<SpawnHeightmaps>::make(std::move(*heightmaps)));
  // The overlay may have brought in unknown block states. The per-state tables must cover them
  // before the indexing below looks at the chunk's blocks.
  if (world.world->block_states.size() != before) extend_state_tables();

  if (resident) {
    // An insert that fails means the chunk was indexed before, so its ticks are already in the
    // orderings and only need to be unparked; indexing again would enter them twice.
    if (!residency.indexed_chunks.insert(c).second) {
      unpark_orderings(*this, c);
    } else {
      index_resident_chunk(c.x, c.z, fluid_ticks, block_ticks);
    }
    index_sculk_listeners(c);
    flags.resident_changed = true;
  } else {
    // The overlay always puts the chunk among the loaded ones, so a chunk for the respawn window
    // is taken out again and parked. Not finding it there breaks that rule and is fatal.
    auto node = world_mut().chunks.extract(c);
    if (node.empty()) fatal("imported respawn chunk");
    residency.parked_chunks.insert_or_assign(c, std::move(node.mapped()));
  }
  flags.changed = true;
}

void LoadedGame::install_side_documents(ChunkDelivery& delivery, bool resident_delivery, ResidencyFlags& flags,
                                        std::vector<IntakeProblem>& problems) {
  const ChunkPos c = delivery.pos;
  const bool is_resident = world.world->chunks.contains(c);
  // Parked chunks count as known and accept side documents, but only a loaded one raises the
  // resident flag below.
  const bool known = is_resident || residency.parked_chunks.contains(c);
  if (delivery.entities && known) {
    const auto it = residency.entity_slots.find(c);
    const bool settled = it != residency.entity_slots.end() && !it->second.is_wanted();
    // Data is taken only into a slot that is still open, and a delivery that itself says wanted
    // has nothing to fill it with.
    if (!settled && !delivery.entities->is_wanted()) {
      if (!entity_document_matches(*delivery.entities, c)) {
        problems.push_back({"entity chunk", c, Error::msg(std::string(kEntityMismatch))});
      } else {
        residency.entity_slots.insert_or_assign(c, std::move(*delivery.entities));
        residency.entity_collision_cache.insert_or_assign(c, std::nullopt);
        flags.changed = true;
        if (is_resident) flags.resident_changed = true;
      }
    }
  }
  if (delivery.poi && known) {
    if (Result<void> stored = store_poi_chunk(c.x, c.z, std::move(delivery.poi)); !stored)
      problems.push_back({"POI chunk", c, std::move(stored.error())});
  }
  // For an unknown chunk nothing has been moved out of the delivery above, so the test for side
  // data still sees it as it came. A bare delivery in the resident window marks the chunk as
  // requested.
  if (!delivery.carries_side_data() && resident_delivery && !known) world_mut().requested_chunks.insert(c);
}

void LoadedGame::take_deliveries(ResidencyFlags& flags) {
  while (!residency.deliveries.empty()) {
    ChunkDelivery delivery = std::move(residency.deliveries.front());
    residency.deliveries.pop_front();
    const ChunkPos c = delivery.pos;

    std::optional<CommittedRead> committed;
    if (delivery.ticket) {
      Result<CommittedRead> read = WorldHandle::commit_read(*delivery.ticket);
      if (!read) {
        // A ticket that cannot be committed discards the whole delivery. The chunk is noted and
        // the loop goes on with the next one.
        residency.stream_notices.insert(c);
        continue;
      }
      committed.emplace(std::move(*read));
    }

    // Problems are only collected while the world handle is locked, and written out after its release.
    std::vector<IntakeProblem> problems;
    const Acceptance acceptance = accept(*this, c);
    if (acceptance != Acceptance::Refused) {
      const bool known = chunk_known(c.x, c.z);
      // Blocks are installed only for an unknown chunk. If the chunk is known, the delivered
      // blocks are ignored, so they cannot replace what has changed in play, and only the side
      // documents are considered.
      if (delivery.block_chunk && !known) {
        install_new_chunk(delivery, acceptance == Acceptance::Resident, flags, problems);
      } else {
        install_side_documents(delivery, acceptance == Acceptance::Resident, flags, problems);
      }
    }
    if (committed) committed->release();
    // Frees what is left of the delivery, including unused blocks, before the messages are built.
    delivery = ChunkDelivery{};
    // Label, position and error form one line, for example "POI chunk 3, -2: " followed by the
    // error text.
    for (const IntakeProblem& p : problems)
      diagnostics.push_back(fmt::format("{} {}, {}: {}", p.label, p.chunk.x, p.chunk.z, p.error.to_string()));
  }
}

}  // namespace loam
