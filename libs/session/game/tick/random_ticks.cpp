/*
 * Gives each listed chunk section a number of random cell draws per tick and lets the block at
 * each drawn cell react: melt, dry, grow, decay or go dark. `run` brings the cached work list up
 * to date through `rebuild` when needed, then `tick_section` draws the cells and `react` plans and
 * commits the changes. The sections draw in turn from one generator kept in the game, so their
 * order and the number of steps each takes decide the cells of those after them. Flags for each
 * kind let a section skip draws that could change nothing.
 */
#include "session/game/tick/random_ticks.h"

#include <map>
#include <string>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/growth/crops.h"
#include "session/blocks/growth/farmland.h"
#include "session/game/actions/block_use_handlers.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/resident_entities.h"
#include "session/game/tick/block_tick_kinds.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/game_event_emission.h"
#include "session/game/world/tick_probes.h"
#include "session/residency/probe_records.h"
#include "world/block_traits.h"

namespace loam::random_ticks {
namespace {

FarmlandChange farmland_random_tick(LoadedGame& game, const IVec3& relative, BlockStateId, std::uint8_t& moisture) {
  // An unknown outcome is treated as leaving the block alone. The moisture is written in either
  // case, but it has a meaning only when the change is `SetMoisture`.
  const FarmlandStep step = farmland::moisture_step(farmland_reads(game), relative);
  moisture = step.moisture;
  return step.change == FarmlandChange::Unknown ? FarmlandChange::Leave : step.change;
}

bool section_farmland_changes(const LoadedGame& game, ChunkPos chunk, std::int8_t section_y,
                              std::span<const std::uint16_t> cells) {
  const std::vector<std::uint64_t> indices(cells.begin(), cells.end());
  return farmland::needs_tick(farmland_reads(game), chunk.x, chunk.z, section_y, indices);
}

// The tick reads the light before it asks, so a level is always at hand here.
std::optional<std::uint8_t> roll_crop_growth(LoadedGame& game, const IVec3& relative, BlockStateId state, bool,
                                             std::uint8_t level, Lcg48Random& random) {
  const BlockState* block = game.world.world->state(state);
  if (block == nullptr) return std::nullopt;
  const std::optional<CropInfo> crop = loam::crop_kind_and_age(*block);
  if (!crop) return std::nullopt;
  const crop::GrowthRoll roll = crop::growth_roll(crop->kind, crop->age, true, level,
                                                  crop::GrowthContext{BlockReads(game), relative, block->name}, random);
  // An undecided roll and an unchanged age both give nothing, so the caller can treat a returned
  // age as real growth.
  if (!roll.decided || roll.age == crop->age) return std::nullopt;
  return roll.age;
}

// At the edges the arithmetic just fits: chunk 2^27 - 1 starts at 2147483632 and its last block is
// 2147483647, while chunk -2^27 starts at -2147483648.
constexpr std::int32_t kChunkLimit = 1 << 27;  // beyond it block coordinates leave 32 bits

// The index cells read x, z, y from the low bits up, as the section tests take them.
std::vector<std::uint64_t> cells_of(const std::vector<std::uint16_t>& cells) { return {cells.begin(), cells.end()}; }

bool snow_melts_somewhere(const LoadedGame& game, const SectionWork& work) {
  if (work.index.snow.empty()) return false;
  return section_has_melting_snow(TickProbeReads(game), work.chunk.x, work.chunk.z, work.section_y,
                                  cells_of(work.index.snow));
}

// Has no shortcut for a section without crops; the callers look at the crop count or the crop flag
// first.
bool crop_grows_somewhere(const LoadedGame& game, const SectionWork& work) {
  return section_has_growing_crop(TickProbeReads(game), work.chunk.x, work.chunk.z, work.section_y,
                                  cells_of(work.index.crops));
}

bool leaves_decay_somewhere(LoadedGame& game, const SectionWork& work) {
  if (work.index.leaves.empty()) return false;
  const BlockPlanContext plan(game);
  return probe_leaf_decay(StateTables(game), game.rule_caches.fluid_state_ids, plan.reads(), BlockLootContext(game),
                          work.chunk.x, work.chunk.z, work.section_y, cells_of(work.index.leaves));
}

// Which kinds may still react in this section. A set flag can mean that a scan found a candidate
// or merely that the index lists one, depending on the kind and on the number of draws; with none
// set, the remaining draws are skipped.
struct Flags {
  bool snow = false, farmland = false, crops = false, leaves = false, ore = false;
  bool any() const { return snow || farmland || crops || leaves || ore; }
};

// Plans first and commits only if there is something to change, so false means the world was left
// as it was. Snow and leaves do the same by hand because their loot has to drop between the two
// steps.
bool change_block(LoadedGame& game, const IVec3& relative, BlockStateId id) {
  const std::optional<BlockChange> plan =
      plan_block_change_if_any(BlockPlanContext(game).reads(), relative, id, true, false);
  if (!plan) return false;
  pipeline::commit(BlockChangeContext(game).writes(), relative, id, true, std::move(*plan));
  return true;
}

// One draw's reaction at the cell; true when it changed a block.
bool react(LoadedGame& game, SectionWork& work, Flags& flags, const IVec3& absolute, const IVec3& relative,
           bool exact) {
  // The block is read anew for each draw, since an earlier draw may have changed it after the
  // section was indexed.
  const BlockStateId id = BlockReads(game).block_at(absolute);
  const std::vector<RandomTickClass>& classes = game.phases.random_ticks.classes;
  // A state interned after the last rebuild has an id past the end of the table; it counts as not
  // reacting until the classes are built again.
  const RandomTickClass cls = id < classes.size() ? classes[id] : RandomTickClass::None;
  const BlockState* state = game.world.world->state(id);
  if (!state || cls == RandomTickClass::None) return false;
  switch (cls) {
    case RandomTickClass::LitRedstoneOre: {
      if (!use_handlers::set_redstone_ore_lit(BlockChangeContext(game).writes(), relative, false)) return false;
      // The count stops at 0. When the last lit ore goes out it falls from 1 to 0 and the flag
      // drops, so the section's remaining draws can be skipped if nothing else is set.
      if (work.index.ore_count != 0) --work.index.ore_count;
      flags.ore = work.index.ore_count != 0;
      return true;
    }
    case RandomTickClass::SnowLayer: {
      // A waiting relight leaves the block light unknown; a relit mark does not hold snow back.
      if (!game.phases.relight_waiting.empty()) return false;
      const auto chunk = game.world.world->chunks.find(chunk_of(absolute));
      if (chunk == game.world.world->chunks.end() || !chunk->second->is_full() || !chunk->second->light_on)
        return false;
      const std::optional<std::uint8_t> light = game.world.world->light_at(absolute.x, absolute.y, absolute.z, 0);
      // Light of 12 melts the layer and 11 does not; an unknown level leaves it in place.
      if (!light || *light < 12) return false;
      const std::optional<BlockChange> plan =
          plan_block_change_if_any(BlockPlanContext(game).reads(), relative, game.blocks.air, true, false);
      // Loot comes only after a plan exists, so a change that cannot happen drops nothing, and
      // before the commit that replaces the snow.
      if (!plan) return false;
      if (const BlockState* s = game.world.world->state(id))
        drop_block_loot_for_change(BlockLootContext(game), absolute, s->name);
      pipeline::commit(BlockChangeContext(game).writes(), relative, game.blocks.air, true, std::move(*plan));
      game_events::emit_game_event_by(GameEventContext(game), "voxelmoor:block_destroy",
                                      DVec3{absolute.x + 0.5, absolute.y + 0.5, absolute.z + 0.5}, std::nullopt);
      return true;
    }
    case RandomTickClass::DryFarmland:
    case RandomTickClass::WetFarmland: {
      std::uint8_t moisture = 0;
      const FarmlandChange result = farmland_random_tick(game, relative, id, moisture);
      bool changed = false;
      if (result == FarmlandChange::SetMoisture) {
        // Works on a copy: `state` points at the shared registered state, and only the copy's
        // moisture may change before it is interned as its own id.
        BlockState wet = *state;
        wet.properties["moisture"] = std::to_string(moisture);
        // A new moisture is silent: nothing round the farmland reacts to it.
        const BlockStateId wet_id = intern_block_state(StateTables(game), wet);
        if (const std::optional<BlockChange> plan =
                plan_block_change_if_any(BlockPlanContext(game).reads(), relative, wet_id, false, false)) {
          pipeline::commit(BlockChangeContext(game).writes(), relative, wet_id, false, std::move(*plan));
          changed = true;
        }
      } else if (result == FarmlandChange::ToDirt) {
        // Entities are moved while the farmland is still there, before dirt takes its place.
        push_entities_out_of_blocks(PushedEntities(game), relative);
        changed = change_block(game, relative, game.blocks.dirt);
      }
      // Only the exact mode scans the section again; otherwise the flag stays set for as long as
      // the draws last. The test is on the outcome, so it runs even if no block change could be
      // planned.
      if (exact && result != FarmlandChange::Leave)
        flags.farmland = section_farmland_changes(game, work.chunk, work.section_y, work.index.farmland);
      return changed;
    }
    case RandomTickClass::DecayingLeaves: {
      const std::optional<LeavesProperties> info = probe_records::leaves_properties(*state);
      // Leaves go only at distance 7 and when not persistent; distance 6 or a persistent block
      // ends the reaction here.
      if (!info || info->distance != 7 || info->persistent) return false;
      // Waterlogged leaves leave water of level 0 behind instead of air, so the water in their
      // cell is not lost.
      const BlockStateId target =
          info->waterlogged ? intern_block_state(StateTables(game), BlockState{"voxelmoor:water", {{"level", "0"}}})
                            : game.blocks.air;
      const std::optional<BlockChange> plan =
          plan_block_change_if_any(BlockPlanContext(game).reads(), relative, target, true, false);
      if (!plan) return false;
      if (const BlockState* s = game.world.world->state(id))
        drop_block_loot_for_change(BlockLootContext(game), absolute, s->name);
      pipeline::commit(BlockChangeContext(game).writes(), relative, target, true, std::move(*plan));
      if (exact) flags.leaves = leaves_decay_somewhere(game, work);
      return true;
    }
    case RandomTickClass::GrowingCrop: {
      const std::optional<std::uint8_t> max = crop_max_age(game.world.world->traits(id).kind);
      const std::optional<std::uint8_t> age = single_digit(*state, "age", '7');
      // A crop at its greatest age stops here, before the light is read or a random number is
      // rolled.
      if (!max || !age || *age >= *max) return false;
      const LightAnswer light = light_level_at_least(TickProbeReads(game), relative, 9);
      // The growth roll uses the world's own generator, not the one that picks cells, so growth
      // does not shift later draws. An unknown light level is passed as 0.
      const std::optional<std::uint8_t> grown =
          roll_crop_growth(game, relative, id, light.lit, light.level.value_or(0), game.randoms.world_random);
      if (!grown) return false;
      BlockState older = *state;
      older.properties["age"] = std::to_string(*grown);
      const bool changed = change_block(game, relative, intern_block_state(StateTables(game), older));
      // A crop that reaches its greatest age leaves the count of growing ones: with two left, the
      // count goes to 1 and the flag stays up; with one, it drops. In the exact mode the caller's
      // scan decides the flag instead.
      if (*grown >= *max && work.index.crop_count != 0) {
        --work.index.crop_count;
        if (!exact) flags.crops = work.index.crop_count != 0;
      }
      return changed;
    }
    case RandomTickClass::None: break;
  }
  return false;
}

void tick_section(LoadedGame& game, SectionWork& work, std::int32_t speed) {
  // Such a section returns before its first draw, so it takes no steps from the shared generator.
  if (work.chunk.x < -kChunkLimit || work.chunk.x >= kChunkLimit || work.chunk.z < -kChunkLimit ||
      work.chunk.z >= kChunkLimit)
    return;
  // With many draws it pays to scan the section for blocks that would really react; with few, a
  // listed cell is enough for farmland, crops and leaves. Snow is scanned in both modes.
  const bool exact = speed >= kExactTestDraws;
  Flags flags;
  flags.snow = snow_melts_somewhere(game, work);
  flags.farmland = !work.index.farmland.empty() &&
                   (!exact || section_farmland_changes(game, work.chunk, work.section_y, work.index.farmland));
  flags.crops = work.index.crop_count != 0 && (!exact || crop_grows_somewhere(game, work));
  flags.leaves = !work.index.leaves.empty() && (!exact || leaves_decay_somewhere(game, work));
  flags.ore = work.index.ore_count != 0;
  const IVec3 base{work.chunk.x * 16, work.section_y * 16, work.chunk.z * 16};
  std::uint32_t& lcg = game.randoms.random_tick_state;
  for (std::int32_t i = 0; i < speed; ++i) {
    if (!flags.any()) {
      // The generator still moves by the draws left out, so later sections get the cells they
      // would have had anyway. With a speed of 3 and nothing left after the first draw, it jumps
      // by 2.
      lcg = jump(lcg, static_cast<std::uint64_t>(speed - i));
      return;
    }
    lcg = step(lcg);
    const IVec3 cell = drawn_cell(lcg);
    const IVec3 absolute{base.x + cell.x, base.y + cell.y, base.z + cell.z};
    const std::optional<IVec3> relative = local_from_world(game.world, absolute);
    // The step has already been taken, so a cell with no local position simply uses up its draw.
    if (!relative) continue;
    if (!react(game, work, flags, absolute, *relative, exact)) continue;
    // A change may alter what the other kinds can do. Snow is scanned again even if its flag was
    // down; crops and leaves only in the exact mode and while their flags are up.
    flags.snow = snow_melts_somewhere(game, work);
    if (exact && flags.crops) flags.crops = crop_grows_somewhere(game, work);
    if (exact && flags.leaves) flags.leaves = leaves_decay_somewhere(game, work);
  }
}

// Builds the work list anew, keeping the index of every section whose storage has not changed.
bool rebuild(LoadedGame& game) {
  RandomTickCache& cache = game.phases.random_ticks;
  const BlockStateRegistry& registry = game.world.world->block_states;
  cache.classes.clear();
  cache.classes.reserve(registry.size());
  bool any = false;
  for (BlockStateId id = 0; id < registry.size(); ++id) {
    // Pushed in id order, because `react` looks classes up by state id.
    cache.classes.push_back(classify(*registry.get(id), registry.traits(id)));
    any = any || cache.classes.back() != RandomTickClass::None;
  }
  cache.idle = !any;
  // The registry is remembered so that `run` can tell whether an idle verdict still speaks of the
  // same one.
  cache.idle_registry = &registry;
  if (!any) {
    cache.work.clear();
    cache.valid = true;
    cache.light_revision = game.ticks.light_revision;
    return false;
  }
  std::map<std::pair<ChunkPos, std::int8_t>, SectionTickIndex> old;
  // The old indexes have to be moved out before the work list is cleared, or there would be
  // nothing to reuse.
  for (SectionWork& w : cache.work) old.emplace(std::pair{w.chunk, w.section_y}, std::move(w.index));
  cache.work.clear();
  for (const auto& [pos, chunk] : game.world.world->chunks) {
    if (!chunk->is_full()) continue;
    for (const auto& [sy, section] : chunk->sections) {
      if (!section->states) continue;
      const auto reuse = old.find({pos, sy});
      // Holding the same storage is the proof that the cells are unchanged; a section whose
      // storage was replaced is indexed from scratch.
      if (reuse != old.end() && section->states.held_by(reuse->second.storage)) {
        cache.work.push_back(SectionWork{pos, sy, std::move(reuse->second)});
      } else {
        cache.work.push_back(SectionWork{pos, sy, index_section(section->states, cache.classes)});
      }
    }
  }
  cache.valid = true;
  cache.light_revision = game.ticks.light_revision;
  return true;
}

}  // namespace

void run(LoadedGame& game) {
  const std::int32_t speed = game.phases.random_tick_speed;
  if (speed <= 0) return;
  RandomTickCache& cache = game.phases.random_ticks;
  // A world where no state reacts is common (no leaves, crops, snow, farmland or lit ore in reach), and
  // classifying every state again each tick would cost a seventh of the tick.
  const BlockStateRegistry& registry = game.world.world->block_states;
  // An idle verdict holds only for the same registry at the same size: a newly interned state may
  // be one that reacts, so growth forces a new classification.
  const bool still_idle = cache.idle && cache.idle_registry == &registry && cache.classes.size() == registry.size();
  // The rebuild runs only if one of the reasons holds, and its false answer means no state reacts,
  // which ends the tick here.
  if ((!cache.valid || cache.light_revision != game.ticks.light_revision || (cache.idle && !still_idle)) &&
      !rebuild(game))
    return;
  if (cache.idle) return;
  for (SectionWork& work : cache.work) tick_section(game, work, speed);
}

}  // namespace loam::random_ticks
