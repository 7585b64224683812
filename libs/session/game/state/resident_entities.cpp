/*
 * Moves saved dropped items, experience orbs and falling blocks from the chunks' entity documents
 * into the game's stores, and lifts entities out of a block that has become solid. The import
 * first finds the resident chunks whose entity slots are settled, then makes one pass for each
 * kind. Sets in `game.residency.imports` remember the chunks and UUIDs already handled, which
 * keeps repeated calls from adding an entity twice. Problems in the data become diagnostics and do
 * not stop the import.
 */
#include "session/game/state/resident_entities.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "session/entities/block_loot_drops.h"
#include "session/entities/saved_entities.h"
#include "session/game/state/loaded_game.h"
#include "session/residency/entity_import.h"
#include "session/residency/neighbour_ticks.h"
#include "world/block_traits.h"
#include "world/collision.h"
#include "world/movement.h"

namespace loam {
namespace {

// A boolean as saved entities store one: integers by their low byte, floats floored and saturated.
bool saved_boolean(const NbtTag* tag) {
  if (!tag) return false;
  std::int64_t value = 0;
  if (const auto* b = tag->get_if<std::int8_t>())
    value = *b;
  else if (const auto* s = tag->get_if<std::int16_t>())
    value = *s;
  else if (const auto* i = tag->get_if<std::int32_t>())
    value = *i;
  else if (const auto* l = tag->get_if<std::int64_t>())
    value = *l;
  else if (tag->get_if<float>() || tag->get_if<double>()) {
    // The floor decides the sign cases: 0.5 becomes 0 and reads as false, while -0.5 becomes -1,
    // whose low byte is 0xFF, and reads as true.
    const double v = tag->get_if<float>() ? static_cast<double>(*tag->get_if<float>()) : *tag->get_if<double>();
    if (std::isnan(v)) return false;
    const double f = std::floor(v);
    // Clamping comes before the cast, since casting a double that does not fit the integer is
    // undefined. The clamped ends differ: 1e10 becomes 2147483647 with low byte 0xFF, so true, and
    // -1e10 becomes -2147483648 with low byte 0, so false.
    if (f <= std::numeric_limits<std::int32_t>::min())
      value = std::numeric_limits<std::int32_t>::min();
    else if (f >= std::numeric_limits<std::int32_t>::max())
      value = std::numeric_limits<std::int32_t>::max();
    else
      value = static_cast<std::int64_t>(f);
  } else {
    return false;
  }
  // Only the low byte counts, so an integer 256 reads as false and 257 as true.
  return (value & 0xFF) != 0;
}

std::optional<FallingBlock::Kind> falling_kind(std::string_view name) {
  const std::optional<std::uint8_t> kind = neighbour_ticks::falling_kind(name);
  if (!kind) return std::nullopt;
  // The cast relies on `neighbour_ticks` numbering its kinds as `FallingBlock::Kind` does; the two
  // must change together.
  return static_cast<FallingBlock::Kind>(*kind);
}

void push_orbs_up(OrbStore& store, const IVec3& block) {
  orbs::push_out_of_blocks(store, [&](const Aabb& box) { return movement::push_up_out_of_block(box, block); });
}

// The chunk coordinate of an entity coordinate: NaN counts as 0, the floor is clamped to 32 bits.
std::int32_t chunk_coordinate_of(double v) {
  if (std::isnan(v)) return 0;
  const double floored = std::floor(v);
  if (floored <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min() >> 4;
  if (floored >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max() >> 4;
  // The shift divides by 16 and rounds down, also below zero: 17.9 gives 17 and chunk 1, -0.5
  // gives -1 and chunk -1.
  return static_cast<std::int32_t>(floored) >> 4;
}

}  // namespace

void resident_entities::import_saved_entities(LoadedGame& game) {
  // This runs on every tick that changes the resident set, so the chunks are walked once, beside the
  // entity slots in the same order: the set is fed at its end, and the chunks whose entities have
  // arrived are picked out here for all three imports (reading them leaves the slots as they are).
  std::set<ChunkPos> resident;
  std::vector<ChunkPos> arrived;
  const std::map<ChunkPos, EntitySlot>& slots = game.residency.entity_slots;
  auto slot = slots.begin();
  for (const auto& [chunk, value] : game.world.world->chunks) {
    resident.emplace_hint(resident.end(), chunk);
    while (slot != slots.end() && slot->first < chunk) ++slot;
    // A chunk with no slot, or with one still wanted, is left out. It is therefore not marked as
    // done and gets its turn on a later call.
    if (slot != slots.end() && slot->first == chunk && !slot->second.is_wanted()) arrived.push_back(chunk);
  }
  // The items take the set first because the next line moves it away.
  items::set_resident_chunks(game.items, resident);
  orbs::set_resident_chunks(game.orbs, std::move(resident));

  SavedEntityImports& imports = game.residency.imports;
  // Both are in chunk order, so the chunks not yet done are found in one walk of each.
  const auto listed = [&](const std::set<ChunkPos>& done) {
    std::vector<ChunkPos> out;
    // `set_difference` needs both ranges sorted alike; `arrived` is, being filled in chunk order.
    // The result is a separate vector, so the loops below can insert into the done set while they
    // run.
    std::ranges::set_difference(arrived, done, std::back_inserter(out));
    return out;
  };

  for (const ChunkPos& c : listed(imports.item_chunks)) {
    // Marked as done before reading, so a chunk that fails reports its diagnostic once and is not
    // tried again.
    imports.item_chunks.insert(c);
    Result<std::optional<std::vector<SavedItemRecord>>> items =
        saved_entities::saved_items_of_chunk(game.residency, c.x, c.z);
    if (!items) {
      game.messages.diagnostics.push_back(
          fmt::format("saved items in chunk {}, {}: {}", c.x, c.z, items.error().to_string()));
      continue;
    }
    if (!*items) continue;
    // One UUID already imported from an earlier chunk refuses all items of this chunk. The search
    // ends before any UUID is registered, so a refused chunk adds neither items nor UUIDs.
    const auto duplicate = std::ranges::find_if(
        **items, [&](const SavedItemRecord& item) { return item.uuid && imports.item_uuids.contains(*item.uuid); });
    if (duplicate != (*items)->end()) {
      game.messages.diagnostics.push_back(fmt::format("duplicate saved item UUID {} in chunk {}, {}",
                                                      entity_import::uuid_text(*duplicate->uuid), c.x, c.z));
      continue;
    }
    for (SavedItemRecord& item : **items) {
      // The UUID is read before the record is moved into the store.
      if (item.uuid) imports.item_uuids.emplace(*item.uuid, c);
      items::import_entity(game.items, std::move(item));
    }
  }

  for (const ChunkPos& c : listed(imports.orb_chunks)) {
    imports.orb_chunks.insert(c);
    // The slot can be dereferenced without a test, since `arrived` lists only chunks found in
    // `entity_slots`.
    const EntitySlot& slot = *residency::entity_slot(game.residency, c);
    if (!slot.is_present()) continue;
    for (const NbtTag& entity : entity_chunk::entities_list(**slot.document)) {
      Result<std::optional<SavedOrbRecord>> orb = saved_entities::read_experience_orb(entity);
      if (!orb) {
        game.messages.diagnostics.push_back(
            fmt::format("saved experience orb in chunk {}, {}: {}", c.x, c.z, orb.error().to_string()));
        continue;
      }
      if (!*orb) continue;
      if (entity.compound_get("Passengers")) {
        game.messages.diagnostics.push_back(
            fmt::format("saved experience orb has unsupported passengers in chunk {}, {}", c.x, c.z));
        continue;
      }
      // `emplace` tests and registers in one step. It runs after the other checks, so a refused
      // orb does not claim its UUID; an orb without a UUID skips the test.
      if ((*orb)->uuid && !imports.orb_uuids.emplace(*(*orb)->uuid, c).second) {
        game.messages.diagnostics.push_back(fmt::format("duplicate saved experience-orb UUID {} in chunk {}, {}",
                                                        entity_import::uuid_text(*(*orb)->uuid), c.x, c.z));
        continue;
      }
      orbs::restore_saved_orb(game.orbs, **orb);
    }
  }

  for (const ChunkPos& c : listed(imports.falling_block_chunks)) {
    imports.falling_block_chunks.insert(c);
    const EntitySlot& slot = *residency::entity_slot(game.residency, c);
    if (!slot.is_present()) continue;
    for (const NbtTag& entity : entity_chunk::entities_list(**slot.document)) {
      Result<std::optional<SavedFallingBlockRecord>> read = saved_entities::read_falling_block(entity);
      if (!read) {
        game.messages.diagnostics.push_back(
            fmt::format("saved falling block in chunk {}, {}: {}", c.x, c.z, read.error().to_string()));
        continue;
      }
      if (!*read) continue;
      SavedFallingBlockRecord& record = **read;
      const std::optional<FallingBlock::Kind> kind = falling_kind(record.block.name);
      if (!kind) {
        game.messages.diagnostics.push_back(
            fmt::format("unsupported falling block {} in chunk {}, {}", record.block.name, c.x, c.z));
        continue;
      }
      // The mere presence of `TileEntityData` or `Passengers` refuses the block, whereas
      // `HurtEntities` is judged by its value, so an absent or zero tag passes.
      if (!record.block.properties.empty() || entity.compound_get("TileEntityData") ||
          entity.compound_get("Passengers") || saved_boolean(entity.compound_get("HurtEntities"))) {
        game.messages.diagnostics.push_back(fmt::format("unsupported saved falling block in chunk {}, {}", c.x, c.z));
        continue;
      }
      if (record.uuid && !imports.falling_block_uuids.emplace(*record.uuid, c).second) {
        game.messages.diagnostics.push_back(fmt::format("duplicate saved falling-block UUID {} in chunk {}, {}",
                                                        entity_import::uuid_text(*record.uuid), c.x, c.z));
        continue;
      }
      FallingBlock block;
      block.kind = *kind;
      block.position = record.position;
      block.drop_item = record.drop_item ? 1 : 0;
      block.previous_position = record.position;
      // The record is moved last, after its position and drop flag have been read.
      block.saved = Shared<SavedFallingBlockRecord>::make(std::move(record));
      game.falling.blocks.push_back(std::move(block));
    }
  }
}

void push_entities_out_of_blocks(const PushedEntities& entities, const IVec3& relative) {
  if (entities.player.game_mode != GameMode::Spectator) {
    std::array<double, 3>& p = entities.player.position;
    const double h = pose_box_height_decimal(entities.player.placement.pose);
    // The position is the middle of the box's bottom face: at x = 10 the box reaches from 9.7 to
    // 10.3.
    const Aabb box{{p[0] - 0.3, p[1], p[2] - 0.3}, {p[0] + 0.3, p[1] + h, p[2] + 0.3}};
    if (const std::optional<double> lift = movement::push_up_out_of_block(box, relative)) {
      p[1] += *lift;
      entities.player.placement.x = static_cast<float>(p[0]);
      entities.player.placement.y = static_cast<float>(p[1]);
      entities.player.placement.z = static_cast<float>(p[2]);
      // Both view positions take the lifted place. With a lift of 0.5 from y = 64, previous and
      // current are both 64.5, so nothing is left to interpolate between.
      entities.player.view.previous_position = p;
      entities.player.view.current_position = p;
    }
  }
  // The player is tested against the local block position, the stores against the world one. If
  // the conversion fails, the player has already been handled and the rest is skipped.
  const std::optional<IVec3> block = world_from_local(entities.world, relative);
  if (!block) return;
  items::push_small_entities_up(entities.items, *block);
  push_orbs_up(entities.orbs, *block);
  if (entities.world.world->chunks.empty()) return;
  for (FallingBlock& falling : entities.falling.blocks) {
    std::array<double, 3>& q = falling.position;
    // Falling blocks whose chunk is not loaded stay where they are.
    if (!entities.world.world->chunks.contains(ChunkPos{chunk_coordinate_of(q[0]), chunk_coordinate_of(q[2])}))
      continue;
    const Aabb box{{q[0] - 0.49, q[1], q[2] - 0.49}, {q[0] + 0.49, q[1] + 0.98, q[2] + 0.49}};
    if (const std::optional<double> lift = movement::push_up_out_of_block(box, *block)) q[1] += *lift;
  }
}

}  // namespace loam
