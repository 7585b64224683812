/*
 * Carries out single due block ticks: a handler re-reads the block at the tick's position, decides
 * whether the tick still applies, and changes the world or lets the tick lapse. Deferred means
 * that something needed could not be had yet, such as a chunk that is not full, and the runner
 * then keeps the tick for a later call. Consumed means the tick is finished, whether or not a
 * block changed. The handlers share the drain's one DueTickContext, reading blocks through its
 * reads and changing them through its writes.
 */
#include "session/game/tick/block_tick_kinds.h"

#include <algorithm>
#include <array>

#include "core/checked_position.h"
#include "session/blocks/changes/attached_support.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/replaceable.h"
#include "session/blocks/redstone/redstone_lamp.h"
#include "session/game/actions/block_use_handlers.h"
#include "session/game/state/game_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/resident_entities.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/game_event_emission.h"
#include "session/residency/probe_records.h"
#include "world/block_traits.h"
#include "world/button_table.h"

namespace loam {

namespace block_tick_kinds {
namespace {

// A well-formed slab or stairs state turns covered farmland to dirt; anything else leaves it undecided.
std::uint8_t slab_or_stairs_form(const BlockReads& reads, BlockStateId state) {
  // The answer is 1 for a proven slab or stairs and 2 for undecided. An id outside the registry
  // and a shape test that is not True both give 2, which makes the farmland tick wait instead of
  // guessing.
  const BlockState* block = reads.world.world->state(state);
  return block != nullptr &&
                 collision::is_slab_or_stairs(*block, reads.world.world->traits(state)) == OptionalBool::True
             ? 1
             : 2;
}

// The falling blocks by the tick's variant.
constexpr std::array<NamedBlock, 3> kFallingBlocks = {NamedBlock::Sand, NamedBlock::RedSand, NamedBlock::Gravel};

// The six neighbours in the order the block rules visit them: down, up, north, south, west, east.
constexpr std::array<IVec3, 6> kNeighbours = {IVec3{0, -1, 0}, IVec3{0, 1, 0},  IVec3{0, 0, -1},
                                              IVec3{0, 0, 1},  IVec3{-1, 0, 0}, IVec3{1, 0, 0}};

// A block on a chunk border has a neighbour in the next chunk, so that chunk must be full too. The
// mask also works for negative coordinates: x = 32 and x = -16 both give 0 and look west, x = -1
// gives 15 and looks east. A block in a chunk corner needs both side chunks but not the diagonal
// one.
bool edge_chunks_full(const BlockReads& reads, const IVec3& absolute) {
  const auto ready = [&](std::int32_t dx, std::int32_t dz) {
    // A neighbour whose coordinate would overflow counts as not ready.
    const std::optional<IVec3> n = checked_add(absolute, {dx, 0, dz});
    return n && reads.chunk_full_at(n->x, n->z);
  };
  if ((absolute.x & 15) == 0 && !ready(-1, 0)) return false;
  if ((absolute.x & 15) == 15 && !ready(1, 0)) return false;
  if ((absolute.z & 15) == 0 && !ready(0, -1)) return false;
  if ((absolute.z & 15) == 15 && !ready(0, 1)) return false;
  return true;
}

// The lamp must have "lit" as its sole property; a lamp state of another form counts as not lit,
// so its tick lapses.
bool is_lit_lamp(const BlockState* state, const BlockTraits& traits) {
  if (!state || !traits.is(NamedBlock::RedstoneLamp) || state->properties.size() != 1) return false;
  const auto it = state->properties.find("lit");
  return it != state->properties.end() && it->second == "true";
}

}  // namespace
}  // namespace block_tick_kinds

// Members are initialised in the order the struct declares them, so `change` must stay ahead of
// `writes`, which is a reference obtained from it. Many members refer straight into `game`, which
// therefore has to outlive the context.
DueTickContext::DueTickContext(LoadedGame& game)
    : change(game),
      writes(change.writes()),
      reads(game),
      signals(game),
      ice(ice_reads(game)),
      tables(game),
      schedule(game),
      events(game),
      pushed(game),
      driver(game.driver),
      ticks(game.ticks),
      falling(game.falling),
      queues(game.queues),
      phases(game.phases),
      changes(game.changes),
      world_random(game.randoms.world_random),
      diagnostics(game.messages.diagnostics),
      fast_lava(game.setup.fast_lava) {}

namespace block_tick_kinds {

// Handlers dereference `local_from_world` without a test once this has returned true, so the
// conversion check has to stay part of it.
bool runnable(const BlockReads& reads, const IVec3& absolute) {
  if (!local_from_world(reads.world, absolute)) return false;
  return reads.chunk_full_at(absolute.x, absolute.z);
}

void mark_chunk(TickState& ticks, const IVec3& absolute) { ticks.scheduled_tick_chunks.insert(chunk_of(absolute)); }

const BlockState* state_at(const BlockReads& reads, const IVec3& absolute) {
  return reads.world.world->state(reads.block_at(absolute));
}

BlockTraits traits_at(const BlockReads& reads, const IVec3& absolute) {
  return reads.world.world->traits(reads.block_at(absolute));
}

// The support tag is asked first, so a tagged block counts as 0 whatever properties it has. None
// makes the leaves tick wait, whereas 7 lets it go on as if the neighbour gave no support.
std::optional<std::uint8_t> update_leaves_distance(const BlockReads& reads, BlockStateId id) {
  // Without the tag no block can be ruled out as a support, so even plain blocks stay undecided.
  if (!reads.installed.leaf_support_tag) return std::nullopt;
  const BlockState* state = reads.world.world->state(id);
  if (!state) return std::nullopt;
  if (block_tags::in_any_tag(**reads.installed.leaf_support_tag, state->name)) return 0;
  if (leaves_kind(state->name)) {
    const std::optional<LeavesProperties> info = probe_records::leaves_properties(*state);
    if (!info) return std::nullopt;
    return info->distance;
  }
  // A block that is not known as leaves yet has a "distance" property is left undecided; it does
  // not count as 7.
  if (state->properties.contains("distance")) return std::nullopt;
  return 7;
}

// No block changes here: the tick just records its chunk, once that chunk is full.
TickOutcome run_air(DueTickContext& context, const DueTick& tick) {
  const BlockReads& reads = context.reads;
  if (!runnable(reads, tick.payload.position)) return TickOutcome::Deferred;
  mark_chunk(context.ticks, tick.payload.position);
  return TickOutcome::Consumed;
}

// Turns a sand, red sand or gravel block into a falling entity when the place below can be
// entered. The block is checked again first, because it may have been replaced since the tick was
// scheduled.
TickOutcome run_falling_block(DueTickContext& context, const DueTick& tick) {
  const BlockReads& reads = context.reads;
  const IVec3& at = tick.payload.position;
  if (!runnable(reads, at)) return TickOutcome::Deferred;
  mark_chunk(context.ticks, at);
  // The bounds test must come first, as it guards the index into `kFallingBlocks`.
  if (tick.payload.variant >= kFallingBlocks.size() || !traits_at(reads, at).is(kFallingBlocks[tick.payload.variant]))
    return TickOutcome::Consumed;
  const IVec3 relative = *local_from_world(reads.world, at);
  const std::optional<IVec3> below = checked_add(relative, {0, -1, 0});
  if (!below) return TickOutcome::Deferred;
  // The answer has three values: False means the block rests and the tick is done, True lets it
  // fall, and None keeps the tick until the place below can be judged.
  const OptionalBool fall = replaceable::falling_block_can_enter(reads, *below);
  if (fall == OptionalBool::False) return TickOutcome::Consumed;
  if (fall != OptionalBool::True) return TickOutcome::Deferred;
  if (at.y < reads.world.min_y) return TickOutcome::Consumed;
  // This comes before the write so that a tick near an unready chunk is deferred with its block
  // still in place.
  if (!edge_chunks_full(reads, at)) return TickOutcome::Deferred;
  // The block is replaced by air before the entity is added. If the write fails, no entity
  // appears, so the same block cannot both stay and fall.
  if (!pipeline::set_with_updates(context.writes, relative, reads.blocks.air)) return TickOutcome::Deferred;
  FallingBlock block;
  // The cast needs `FallingBlock::Kind` to number its values in the same order as
  // `kFallingBlocks`.
  block.kind = static_cast<FallingBlock::Kind>(tick.payload.variant);
  // The entity is centred on the block in x and z, with its y at the block's bottom: a block at
  // (3, 64, -2) starts at (3.5, 64.0, -1.5).
  block.position = {at.x + 0.5, static_cast<double>(at.y), at.z + 0.5};
  block.previous_position = block.position;
  block.start = FallingBlock::new_spawn(at, DVec3{block.position[0], block.position[1], block.position[2]});
  context.falling.blocks.push_back(block);
  return TickOutcome::Consumed;
}

TickOutcome run_button(DueTickContext& context, const DueTick& tick) {
  const BlockReads& reads = context.reads;
  const IVec3& at = tick.payload.position;
  if (!runnable(reads, at)) return TickOutcome::Deferred;
  mark_chunk(context.ticks, at);
  const IVec3 relative = *local_from_world(reads.world, at);
  // The sound and the game event follow only when the button was really released. A false answer
  // ends the tick for good; it is not tried again.
  if (!use_handlers::set_powered(context.writes, relative, tick.payload.id, false)) return TickOutcome::Consumed;
  const std::optional<IVec3> absolute = world_from_local(reads.world, relative);
  if (!absolute) return TickOutcome::Consumed;
  // An id the button table does not know falls back to the first button id, so the sound always
  // has a name.
  const std::string_view id = button_table::button_block_id(tick.payload.id).value_or(button_table::kButtonIds[0]);
  context.queues.button_sounds.push(
      ButtonSound{id, context.driver.ticks_completed, context.queues.next_serial(), *absolute, 0});
  game_events::emit_game_event_by(context.events, "voxelmoor:block_deactivate",
                                  DVec3{absolute->x + 0.5, absolute->y + 0.5, absolute->z + 0.5}, std::nullopt);
  return TickOutcome::Consumed;
}

// Turns a dirt path, or farmland with a solid block above it, into dirt. A path needs no further
// test, while farmland is judged by its cover, and a cover that cannot be judged defers the tick.
TickOutcome run_farmland_or_path(DueTickContext& context, const DueTick& tick) {
  const BlockReads& reads = context.reads;
  const IVec3& at = tick.payload.position;
  if (!runnable(reads, at)) return TickOutcome::Deferred;
  const BlockState* state = state_at(reads, at);
  const std::optional<SoilKind> kind = state ? classify_farmland_or_path(state->name) : std::nullopt;
  // The block must still be of the kind the tick was scheduled for. If farmland has become
  // something else in the meantime, `to_dirt` stays false and the tick is consumed.
  const bool as_scheduled = kind && static_cast<std::uint8_t>(*kind) == tick.payload.variant;
  bool to_dirt = false;
  if (as_scheduled && *kind == SoilKind::DirtPath) {
    to_dirt = true;
  } else if (as_scheduled) {
    const std::optional<IVec3> above = checked_add(at, {0, 1, 0});
    if (!above) return TickOutcome::Consumed;
    if (!runnable(reads, *above)) return TickOutcome::Deferred;
    const BlockStateId above_id = reads.block_at(*above);
    const BlockState* above_state = reads.world.world->state(above_id);
    if (!above_state) return TickOutcome::Deferred;
    // While the maintenance tag is not installed, a cover can still prove that the farmland stays,
    // by not being solid, but it can never prove the turn to dirt, since the tag might have
    // exempted it.
    const bool tagged = reads.installed.farmland_maintenance_tag.has_value();
    const std::string& name = above_state->name;
    if (tagged && block_tags::in_any_tag(**reads.installed.farmland_maintenance_tag, name)) {
      to_dirt = false;
    } else {
      const OptionalBool solid = loam::support_class(name, reads.world.world->traits(above_id));
      if (solid == OptionalBool::False) {
        to_dirt = false;
      } else if (solid == OptionalBool::True && tagged) {
        to_dirt = true;
      } else {
        // The shape test counts only for names among the installed blockstate assets; other covers
        // of unknown solidity stay undecided.
        const bool asset =
            reads.installed.blockstate_asset_ids && (*reads.installed.blockstate_asset_ids)->contains(name);
        const std::uint8_t form = asset ? slab_or_stairs_form(reads, above_id) : 2;
        if (form == 0) {
          to_dirt = false;
        } else if (form == 1 && tagged) {
          to_dirt = true;
        } else {
          return TickOutcome::Deferred;
        }
      }
    }
  }
  // Marking waits until the cover has been judged, so a tick deferred above leaves the chunk
  // unmarked.
  mark_chunk(context.ticks, at);
  if (!to_dirt) return TickOutcome::Consumed;
  const IVec3 relative = *local_from_world(reads.world, at);
  // Entities are moved out before the dirt is written, so this step must stay ahead of the commit.
  push_entities_out_of_blocks(context.pushed, relative);
  // No plan means there is nothing to commit, and the tick is still consumed. The commit has to
  // get the same position, target and flag the plan was made with.
  if (const std::optional<BlockChange> plan =
          plan_block_change_if_any(context.writes.plan_reads(), relative, reads.blocks.dirt, true, false))
    pipeline::commit(context.writes, relative, reads.blocks.dirt, true, std::move(*plan));
  return TickOutcome::Consumed;
}

// Can only switch a lamp off: a lit lamp without power becomes unlit, and one that is powered
// again keeps its light.
TickOutcome run_redstone_lamp(DueTickContext& context, const DueTick& tick) {
  const BlockReads& reads = context.reads;
  const IVec3& at = tick.payload.position;
  if (!runnable(reads, at)) return TickOutcome::Deferred;
  const IVec3 relative = *local_from_world(reads.world, at);
  const BlockStateId id = reads.block_at(at);
  const bool lit = is_lit_lamp(reads.world.world->state(id), reads.world.world->traits(id));
  // Power is looked up just for a lit lamp, so a tick for an unlit or replaced lamp is never held
  // back by a signal that cannot be read.
  OptionalBool power = OptionalBool::False;
  if (lit) {
    power = redstone_lamp::has_power(context.signals, relative);
    if (power == OptionalBool::None) return TickOutcome::Deferred;
  }
  mark_chunk(context.ticks, at);
  if (!lit || power == OptionalBool::True) return TickOutcome::Consumed;
  const BlockState* state = reads.world.world->state(id);
  if (!state) fatal("lamp state exists");
  // The registry's state is copied, not edited; interning the copy then gives the id of the unlit
  // state.
  BlockState unlit = *state;
  unlit.properties["lit"] = "false";
  const BlockStateId target = intern_block_state(context.tables, unlit);
  if (const std::optional<BlockChange> plan =
          plan_block_change_if_any(context.writes.plan_reads(), relative, target, false, false))
    pipeline::commit(context.writes, relative, target, false, std::move(*plan));
  return TickOutcome::Consumed;
}

// Works out a leaves block's distance afresh from its six neighbours, as the smallest contribution
// plus one and at most 7, and writes it only if it differs from the stored one.
TickOutcome run_leaves(DueTickContext& context, const DueTick& tick) {
  const BlockReads& reads = context.reads;
  const IVec3& at = tick.payload.position;
  if (!runnable(reads, at)) return TickOutcome::Deferred;
  const BlockState* state = state_at(reads, at);
  if (!state || state->name != tick.payload.id) {
    mark_chunk(context.ticks, at);
    return TickOutcome::Consumed;
  }
  const std::optional<LeavesProperties> info = probe_records::leaves_properties(*state);
  if (!info) return TickOutcome::Deferred;
  // Starting at 7 sets the upper limit. Contributions of 7, 3 and 5 give 8, 4 and 6, so the result
  // is 4; if all six contribute 7, it stays 7.
  std::uint8_t distance = 7;
  for (const IVec3& d : kNeighbours) {
    const std::optional<IVec3> n = checked_add(at, d);
    // One neighbour that cannot be read defers the whole tick, because it might have held the
    // smallest distance.
    if (!n || !runnable(reads, *n)) return TickOutcome::Deferred;
    const std::optional<std::uint8_t> contributed = update_leaves_distance(reads, reads.block_at(*n));
    if (!contributed) return TickOutcome::Deferred;
    distance = std::min<std::uint8_t>(distance, static_cast<std::uint8_t>(*contributed + 1));
    // Nothing can go below 1, so the remaining neighbours no longer matter, even if their chunks
    // are not ready. An unready neighbour visited before the support still defers the tick.
    if (distance == 1) break;
  }
  if (distance == info->distance) {
    mark_chunk(context.ticks, at);
    return TickOutcome::Consumed;
  }
  BlockState changed = *state;
  changed.properties["distance"] = std::to_string(distance);
  const BlockStateId target = intern_block_state(context.tables, changed);
  // A failed write leaves the tick to be tried again, and the chunk is then not marked.
  if (!pipeline::set_with_updates(context.writes, *local_from_world(reads.world, at), target))
    return TickOutcome::Deferred;
  mark_chunk(context.ticks, at);
  return TickOutcome::Consumed;
}

}  // namespace block_tick_kinds
}  // namespace loam
