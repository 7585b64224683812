/*
 * Replaces one block in two stages. plan only reads: it turns away changes that may not or need
 * not happen and otherwise returns a self-contained BlockChange. commit carries that out, writing
 * the section and then bringing heightmaps, light, points of interest, tick logs and the
 * consequence queue into line. The world must not lose the chunk between the two, since commit
 * looks it up again and treats its absence as fatal. light_change spares commit repeated work by
 * remembering recent answers, and set_with_updates runs both stages for callers with no special
 * wishes.
 */
#include "session/blocks/changes/pipeline.h"

#include <fmt/format.h>

#include <utility>

#include "core/checked_position.h"
#include "session/blocks/changes/attached_support.h"
#include "session/blocks/changes/block_writes.h"
#include "session/blocks/changes/relight.h"
#include "session/residency/heightmaps.h"
#include "world/block_traits.h"
#include "world/collision.h"
#include "world/light_block.h"
#include "world/poi.h"

namespace loam {
BlockChangeState::BlockChangeState() = default;
BlockChangeState::~BlockChangeState() = default;
BlockChangeState::BlockChangeState(BlockChangeState&&) noexcept = default;
BlockChangeState& BlockChangeState::operator=(BlockChangeState&&) noexcept = default;

namespace {

constexpr std::size_t kLastSectionIndex = kSectionBlocks - 1;

// Keeps the chunk's heightmaps in step with the write; any failure drops them with a warning, and the
// change itself stands.
void edit_heightmaps(BlockWrites& game, const ChunkPos& chunk, const BlockChange& change, BlockStateId new_id) {
  // A chunk without an entry has no heightmaps to keep in step, which is not a failure and gives
  // no warning.
  if (!game.world.heightmaps->contains(chunk)) return;
  HeightmapMap& maps = game.world.heightmaps.make_mut();
  const auto entry = maps.find(chunk);
  const HeightmapState& behaviour = game.heightmap;
  std::string message;
  // Behaviours are indexed by state id, so the bounds test must come before the lookup; an id
  // inside the table may still have no behaviour.
  if (new_id >= behaviour.behaviors.size() || !behaviour.behaviors[new_id]) {
    message = "new block heightmap behavior is unavailable";
  } else if (!behaviour.air) {
    message = "air heightmap behavior is unavailable";
  } else if (const auto held = game.world.world->chunks.find(chunk); held == game.world.world->chunks.end()) {
    message = "edited heightmap chunk is missing";
  } else {
    // The edit is given the chunk's sections as they stand after the write, so commit must store
    // the new block before it calls this.
    const Result<void> edited = heightmaps::spawn_heightmap_edit(entry->second.make_mut(), change.x, change.y, change.z,
                                                                 *behaviour.behaviors[new_id], held->second->sections,
                                                                 behaviour.behaviors, *behaviour.air);
    if (edited) return;
    message = edited.error().to_string();
  }
  // Reached only on failure. The whole entry goes, because maps that missed this edit would no
  // longer match the blocks.
  maps.erase(entry);
  game.warnings.push_back(fmt::format("heightmap chunk {}, {}: {}", chunk.x, chunk.z, message));
}

}  // namespace

namespace pipeline {

BlockChange plan(const BlockPlanReads& plan, const IVec3& position, BlockStateId new_id, bool with_updates,
                 bool replace_banner) {
  const GameWorld& world = plan.reads.world;
  const DefaultBlocks& blocks = plan.reads.blocks;
  const std::optional<IVec3> absolute = world_from_local(world, position);
  // World height is half open: min_y is the lowest position that can be changed, top the first one
  // that cannot.
  if (!absolute || absolute->y < world.min_y || absolute->y >= world.top) return {};
  const LoadedWorld& w = *world.world;
  const ChunkPos chunk_pos = chunk_of(*absolute);
  const auto chunk = w.chunks.find(chunk_pos);
  if (chunk == w.chunks.end() || !chunk->second->is_full()) return {};
  // The shift rounds down for negative heights too: y -1 gives section -1 and y -17 gives section
  // -2, where a division by 16 would give 0 and -1.
  const std::int32_t section_y = absolute->y >> 4;
  // Must come before the narrowing to int8_t in the lookup below, which could otherwise turn a far
  // section number into a valid one.
  if (section_y < LoadedWorld::kMinSectionY || section_y > LoadedWorld::kMaxSectionY) return {};
  const std::size_t index = Section::block_index(absolute->x, absolute->y, absolute->z);
  const auto section = chunk->second->sections.find(static_cast<std::int8_t>(section_y));
  // A section that is present but holds no states counts as absent, just like one missing from the
  // map.
  const bool had_section = section != chunk->second->sections.end() && section->second->states.has_value();
  const BlockStateId old_raw = had_section ? (*section->second->states)[index] : 0;
  // An absent section reads as air while its raw id stays 0. Placing air there therefore stops at
  // the equality test below and no section is created for it.
  const BlockStateId old_id = had_section ? old_raw : blocks.air;
  if (old_id == new_id) return {};
  const BlockState* new_state = w.state(new_id);
  if (new_state == nullptr) return {};
  // Also null when the stored id has no state in the registry; the change can still go ahead, with
  // had_section set but old_state empty.
  const BlockState* old_state = had_section ? w.state(old_raw) : nullptr;
  // A banner is left standing unless the caller explicitly asks to replace it.
  if (!replace_banner && old_state != nullptr && collision::banner_props(*old_state, w.traits(old_raw))) return {};
  const BlockTraits old_traits = old_state != nullptr ? w.traits(old_raw) : BlockTraits{};
  if (!attached_support::allows(plan, position, old_state, old_traits, *new_state, w.traits(new_id), with_updates))
    return {};

  BlockChange change;
  // Both states are copied, so the plan does not point into the registry and commit can move them
  // onward.
  change.new_state = *new_state;
  if (old_state != nullptr) change.old_state = *old_state;
  change.had_section = had_section ? 1 : 0;
  change.old_raw_id = old_raw;
  change.chunk_x = chunk_pos.x;
  change.chunk_z = chunk_pos.z;
  change.section_index = index;
  change.x = absolute->x;
  change.y = absolute->y;
  change.z = absolute->z;
  change.old_id = old_id;
  change.section_y = static_cast<std::int8_t>(section_y);
  return change;
}

void commit(BlockWrites& game, const IVec3& position, BlockStateId new_id, bool with_updates, BlockChange change) {
  if (change.empty()) return;
  GameWorld& world = game.world;
  BlockChangeState& changes = game.changes;
  const IVec3 at{change.x, change.y, change.z};
  const ChunkPos chunk_pos{change.chunk_x, change.chunk_z};
  const BlockState& new_state = *change.new_state;

  // The plan copied both states from the world at their ids, so their traits are the interned ones.
  const BlockTraits old_traits = change.old_state ? world.world->traits(change.old_id) : BlockTraits{};
  const BlockTraits new_traits = world.world->traits(new_id);

  // 1. A sensor replaced by another block keeps its listener aside.
  if (change.old_state && old_traits.has(BlockFlag::SculkSensor) && new_state.name != change.old_state->name) {
    // Moves the listener out of the live index with its data intact; one already set aside for
    // this position is overwritten. The name comparison above means a sensor that changes only its
    // properties stays in the index.
    SculkIndex& sculk = game.sculk;
    if (auto node = sculk.sensors.extract(at)) sculk.detached.insert_or_assign(at, std::move(node.mapped()));
    changes.changed_sensor_positions.erase(at);
  }

  // 2.
  const auto checked = world.world->chunks.find(chunk_pos);
  // plan found this chunk, so its absence here means the world changed between the two stages.
  if (checked == world.world->chunks.end()) fatal("checked chunk");
  // Once a position is in the changed set, every further write to it counts, even one that keeps
  // the same kind. This must be settled before the states are moved away in step 6.
  const bool poi_change = changes.poi_changed_positions.contains(at) || !change.old_state ||
                          poi::kind_change(*change.old_state, old_traits, new_state, new_traits).has_value();

  // 3. The tracker is told what the block read as: air where no section held it, never "unknown",
  // which its later jobs could not undo.
  changes.sky_light.mark_dirty(at, change.old_id, new_id, checked->second);

  // 4.
  const std::optional<BlockLightChange> light =
      light_change(*world.world, game.light_memo, change.old_state ? &*change.old_state : nullptr, change.old_raw_id,
                   old_traits, new_state, new_id, new_traits);

  // 5. Write.
  LoadedWorld& w = world.world.make_mut();
  const auto writable = w.chunks.find(chunk_pos);
  if (writable == w.chunks.end()) fatal("chunk was checked");
  Chunk& chunk = writable->second.make_mut();
  auto section = chunk.sections.find(change.section_y);
  if (section == chunk.sections.end())
    section = chunk.sections.emplace(change.section_y, Shared<Section>::make()).first;
  Section& target = section->second.make_mut();
  // A new section starts as all air, so the positions around the written block go on reading as
  // they did before the section existed.
  if (!target.states) target.states = SharedArray<BlockStateId, kSectionBlocks>::uniform(game.blocks.air);
  // The array index below is used directly, so a bad value must stop here and not write outside
  // the section.
  if (change.section_index > kLastSectionIndex) fatal("block index lies outside its section");
  target.states.make_mut()[change.section_index] = new_id;

  // 6. The plan's copies of the two states are handed over; nothing below reads them.
  const bool frosted_ice = new_traits.is(NamedBlock::FrostedIce);
  // The moves leave the ids and coordinates in change untouched, and the later steps,
  // edit_heightmaps included, use only those.
  w.record_block_change(at, std::move(change.old_state), std::move(*change.new_state));
  // 7.
  changes.sky_light.on_block_changed(w, at);
  // 8.
  edit_heightmaps(game, chunk_pos, change, new_id);

  // 9.
  auto& logged = changes.tick_block_changes[chunk_pos];
  // try_emplace keeps the first record, so the old values are those before the first logged write.
  // Changes 5 to 7 and then 7 to 9 leave one record with old 5 and new 9.
  const auto [record, fresh] = logged.try_emplace(at, TickBlockChange{change.had_section, change.old_raw_id, new_id});
  if (!fresh) record->second.new_id = new_id;
  // 10.
  if (poi_change) {
    changes.poi_changed_positions.insert(at);
    // Unlike the tick log, this list gains a record for each write in order: 5 to 7 and then 7 to
    // 9 are two records.
    changes.poi_changes[chunk_pos].push_back(
        PoiChangeRecord{change.had_section, change.old_raw_id, at.x, at.y, at.z, new_id});
  }
  // 11.
  changes.changed_chunks.insert(chunk_pos);
  // 12.
  if (!changes.stairs_positions.empty() && game.reads().known_stairs_octants(change.old_id) &&
      !game.reads().known_stairs_octants(new_id)) {
    if (const auto stairs = changes.stairs_positions.find(chunk_pos); stairs != changes.stairs_positions.end()) {
      stairs->second.erase(at);
      // Empty sets are removed so that the cheap empty() test above can skip the stairs lookups
      // again.
      if (stairs->second.empty()) changes.stairs_positions.erase(stairs);
    }
  }
  // 13.
  if (light) relight::record_block_light(world, changes, at, light->dark ? 1 : 0, light->radius);
  // 14. The published view's epoch tells the client that the world changed.
  ++changes.world_revision;
  ++world.change_epoch;
  // 15.
  if (changes.frosted_ice_batch == 0 && frosted_ice) {
    // A draw that yields no value falls back to the shortest delay, 60. While a batch is active no
    // number is drawn, so the random sequence does not advance either.
    const std::int32_t delay = 60 + game.world_random.next_bounded(61).value_or(0);
    game.hooks.schedule_frosted_ice_tick(position, delay);
  }
  // 16.
  if (with_updates) {
    // Queued last, because draining may lead to further changes, and those must find this one
    // fully written and recorded. The queue takes the position relative to the origin, not the
    // absolute one used above.
    changes.pending_block_changes.push_back(PendingBlockChange{position, change.old_id, new_id});
    game.hooks.drain_block_changes();
  }
}

std::optional<BlockLightChange> light_change(const LoadedWorld& w, LightChangeMemos& memos, const BlockState* old_state,
                                             BlockStateId old_id, const BlockTraits& old_traits,
                                             const BlockState& new_state, BlockStateId new_id,
                                             const BlockTraits& new_traits) {
  // The table is small and an entry is simply overwritten when two pairs share a slot. Ids 10 and
  // 5 give 315 % 64 = 59, and so do 10 and 69 with 379 % 64.
  LightChangeMemo& memo = memos[(old_id * 31u + new_id) % memos.size()];
  const auto held = [&](BlockStateId id, const BlockState& state) {
    const BlockState* known = w.state(id);
    return known != nullptr && *known == state;
  };
  // had_old keeps an absent section, passed with old id 0, apart from a real block whose id is 0.
  // The registry comparison rejects an entry when an id now stands for another state.
  if (memo.used && memo.had_old == (old_state != nullptr) && memo.old_id == old_id && memo.new_id == new_id &&
      (old_state == nullptr || held(old_id, *old_state)) && held(new_id, new_state))
    return memo.change;
  const std::optional<BlockLightChange> change =
      block_light::change_kind(old_state, old_state != nullptr ? old_traits : BlockTraits{}, new_state, new_traits);
  // An answer for states that differ from the registry is returned but not stored, since a later
  // caller whose states do match would be handed it.
  if ((old_state == nullptr || held(old_id, *old_state)) && held(new_id, new_state))
    memo = LightChangeMemo{true, old_state != nullptr, old_id, new_id, change};
  return change;
}

// Banners are not replaced on this path. False also covers the case where the block is already the
// wanted one.
bool set_with_updates(BlockWrites& game, const IVec3& position, BlockStateId new_id) {
  BlockChange change = plan(game.plan_reads(), position, new_id, true, false);
  if (change.empty()) return false;
  commit(game, position, new_id, true, std::move(change));
  return true;
}

}  // namespace pipeline

}  // namespace loam
