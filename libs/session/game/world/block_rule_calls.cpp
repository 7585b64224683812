/*
 * Connects the game's state to the block rules. The contexts and hooks gather the game's parts so
 * that rules can read, plan and write blocks or call back for ticks, interning and queued changes.
 * The other functions translate at that border: world coordinates become positions relative to the
 * origin, block ids become states with their traits, and unreadable blocks or empty plans become
 * explicit results. Placing a block at a world position runs through several of them: convert the
 * position, intern the state, set it with updates, then emit the event.
 */
#include "session/game/world/block_rule_calls.h"

#include <utility>

#include "core/error.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/relight.h"
#include "session/blocks/changes/replaceable.h"
#include "session/blocks/fluids/bubble_columns.h"
#include "session/blocks/fluids/fluid_cells.h"
#include "session/blocks/growth/farmland.h"
#include "session/blocks/growth/frosted_ice.h"
#include "session/blocks/movement/movement_queries.h"
#include "session/blocks/records/block_uses.h"
#include "session/blocks/redstone/redstone_signal.h"
#include "session/entities/block_loot_drops.h"
#include "session/entities/falling_block.h"
#include "session/entities/movement.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_change_cascade.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/player_block_breaking.h"
#include "session/game/world/player_placement.h"
#include "session/game/world/spawn_chunks.h"
#include "session/game/world/tick_scheduling.h"
#include "session/game/world/world_phases.h"

namespace loam {

namespace {

// `loaded` tells two null results apart: false means the block could not be read, true with null
// means the id has no state. `traits` is written only when the block was read.
const BlockState* full_chunk_state(const BlockReads& reads, const IVec3& relative, bool& loaded,
                                   BlockTraits* traits = nullptr) {
  const auto [ok, id] = reads.full_chunk_block_at(relative);
  loaded = ok;
  if (!ok) return nullptr;
  if (traits != nullptr) *traits = reads.world.world->traits(id);
  return reads.world.world->state(id);
}

// The view ray over the saved world, started from the eye narrowed to 32 bits.
using SavedRayCast = std::optional<SegmentHit> (*)(const std::array<float, 3>&, const std::array<float, 3>&, float,
                                                   const SavedBlockView&);
// Both view rays share this path and differ only in `cast`, which decides what stops the ray. A
// miss returns a default `RayHit`.
RayHit saved_world_ray(const BlockReads& reads, const std::array<double, 3>& eye, const std::array<float, 3>& direction,
                       double reach, SavedRayCast cast) {
  // The reach is narrowed as well. Near 1000 neighbouring floats are about 0.00006 apart, so the
  // ray's start can differ from the eye by up to half of that.
  const std::array<float, 3> start{static_cast<float>(eye[0]), static_cast<float>(eye[1]), static_cast<float>(eye[2])};
  const std::optional<SegmentHit> hit = cast(start, direction, static_cast<float>(reach), saved_block_view(reads));
  if (!hit) return RayHit{};
  const RayHitKind kind =
      hit->kind == SegmentHit::Kind::StartsInside ? RayHitKind::StartsInside : RayHitKind::CrossesFace;
  return RayHit{hit->point, hit->block, hit->face, kind};
}

}  // namespace

Result<std::optional<TransformOutcome>> transform_block(const BlockReads& reads, const BlockTransformer& table,
                                                        const BlockState& clicked, std::string_view face,
                                                        const IVec3& position) {
  const block_transformers::SavedWorldContext context{saved_block_view(reads), position};
  std::optional<TransformationResult> found =
      LOAM_TRY(block_transformers::find_transformation(table, clicked, face, context));
  // No match is a success that holds an empty value, so a caller can tell it from a lookup that
  // failed.
  if (!found) return std::optional<TransformOutcome>{};
  // A result that updates from its neighbours is the one whose soil the block above may cover.
  return TransformOutcome{std::move(found->state), found->update_from_neighbors, found->item_damage_per_use,
                          found->drop_strategy == DropStrategy::AtClickedFace, std::move(found->loot)};
}

// Reduces the result to yes or no; the reason for a refusal is not passed on.
bool GameLootCheck::check_block_loot(std::string_view block_name, const NbtTag& components) const {
  return items::check_block_loot(block_name, components, installed_loot_tables(installed_)).has_value();
}

void GameChangeHooks::schedule_frosted_ice_tick(const IVec3& relative, std::int32_t delay) {
  loam::schedule_frosted_ice_tick(TickSchedule(game_), relative, delay);
}

BlockStateId GameChangeHooks::intern_block_state(BlockState state) {
  return loam::intern_block_state(StateTables(game_), std::move(state));
}

void GameChangeHooks::schedule_redstone_lamp_tick(const IVec3& relative) {
  loam::schedule_redstone_lamp_tick(TickSchedule(game_), relative);
}

// A rule that is itself run by a drain may call this: the inner call returns at once and the
// running drain takes up what was queued.
void GameChangeHooks::drain_block_changes() { loam::drain_block_changes(game_); }

// Members are initialised in the order of their declaration, whatever the order here, so
// `loot_check_` must be declared before `reads_`, which is given it.
BlockPlanContext::BlockPlanContext(const LoadedGame& game)
    : loot_check_(game.installed),
      reads_{BlockReads(game), game.changes, game.setup.random_sequences, game.randoms.world_random, loot_check_} {}

// The same order rule holds: the loot check and the hooks come before `writes_`. The list in
// braces is matched by position, so a member added to or moved in `BlockWrites` needs the same
// change here.
BlockChangeContext::BlockChangeContext(LoadedGame& game)
    : loot_check_(game.installed),
      hooks_(game),
      writes_{game.world,
              game.blocks,
              game.states,
              game.installed,
              game.changes,
              game.residency.sculk,
              game.heightmap,
              game.rule_caches.light_change_memo,
              game.randoms.world_random,
              game.setup.random_sequences,
              game.messages.warnings,
              loot_check_,
              hooks_} {}

// The game's members whose rules live with the blocks: each builds the narrow context its rule takes
// from the game's own sub-states and calls it.

bool place_block_with_event(BlockWrites& writes, const GameEventContext& events, const IVec3& position,
                            BlockStateId new_id) {
  // The place event follows only a change that went through; a false result means no event was
  // sent.
  if (!pipeline::set_with_updates(writes, position, new_id)) return false;
  placement::emit_block_place_event(events, position);
  return true;
}

void bubble_column_neighbour_update(const BlockReads& reads, const TickSchedule& schedule, const IVec3& position,
                                    BlockStateId state) {
  // Schedules a tick only for source water that the rule says needs one, always as a water tick
  // with the source water delay.
  if (bubble_columns::source_water_needs_tick(reads, position, state))
    loam::schedule_bubble_column_tick(schedule, position, ColumnTickBlock::Water, kSourceWaterDelay);
}

// Interning reaches every per-state table of the game, so it stays with the game.
BlockStateId intern_block_state(const StateTables& tables, BlockState state) {
  // Looking first keeps a known state from copying a world that a client snapshot shares.
  if (const std::optional<BlockStateId> known = tables.world.world->block_states.find(state)) return *known;
  // The size before interning is what later shows whether a state was really added.
  const std::size_t before = tables.world.world->block_states.size();
  LoadedWorld& w = tables.world.world.make_mut();
  const BlockStateId id = w.intern_state(std::move(state));
  // An unchanged size means the state was already there, so the per-state tables still cover its
  // id and need no extension.
  if (w.block_states.size() == before) return id;
  if (w.state(id) == nullptr) fatal("new state is interned");
  // Each new id needs its entry in the tables kept per state, so they are extended before the id
  // is handed out.
  spawn_chunks::extend_state_tables(tables.world, tables.states, tables.heightmap);
  return id;
}

// Takes the box as two corners in world coordinates, x, y, z each, and tells whether no collision
// box is in its way.
bool scan_blocks(const BlockReads& reads, const std::array<double, 6>& box) {
  const IVec3& o = reads.world.origin;
  // The block reads work relative to the origin. With the origin at (100, 0, 200), a corner at
  // (100.25, 64, 200.5) becomes (0.25, 64, 0.5).
  const Aabb local{{box[0] - o.x, box[1] - o.y, box[2] - o.z}, {box[3] - o.x, box[4] - o.y, box[5] - o.z}};
  const MovementQueryContext context = movement_query_context(reads);
  // The pose checks ask this of the player's box several times a tick; one reader serves its cells.
  FullChunkReader reader(*context.world, context.base, context.min_y, context.max_y, context.air);
  const auto boxes = [&](const IVec3& cell) { return collision_boxes_at(context, reader, cell); };
  return movement::box_is_free(local, BlockShapeSource::of(boxes));
}

RayHit target_block(const BlockReads& reads, const std::array<double, 3>& eye, const std::array<float, 3>& direction,
                    double reach) {
  return saved_world_ray(reads, eye, direction, reach, raycast::target_block);
}

// The use ray also stops at fluid sources.
RayHit target_block_for_use(const BlockReads& reads, const std::array<double, 3>& eye,
                            const std::array<float, 3>& direction, double reach) {
  return saved_world_ray(reads, eye, direction, reach, raycast::target_block_for_use);
}

// An id without a state gives `Unclassified` instead of an error, so callers need no check of
// their own.
PlaceKind interaction_kind(const BlockReads& reads, BlockStateId state) {
  const BlockState* block = reads.world.world->state(state);
  return block == nullptr ? PlaceKind::Unclassified : block_interaction_kind(*block, reads.world.world->traits(state));
}

// Unlike the function above, this classifies for placement. The inner call has the same name but
// takes a block and its traits, so it picks that overload and does not recurse.
PlaceKind placement_interaction_kind(const BlockReads& reads, BlockStateId state) {
  const BlockState* block = reads.world.world->state(state);
  return block == nullptr ? PlaceKind::Unclassified
                          : loam::placement_interaction_kind(*block, reads.world.world->traits(state));
}

bool place_block_at_world(const StateTables& tables, BlockWrites& writes, const GameEventContext& events,
                          const IVec3& position, BlockState state) {
  // Converted before the state is interned, so a position that cannot be made relative adds no
  // state to the registry.
  const std::optional<IVec3> relative = local_from_world(tables.world, position);
  if (!relative) return false;
  return loam::place_block_with_event(writes, events, *relative, loam::intern_block_state(tables, std::move(state)));
}

// Only plans and writes nothing. An empty plan becomes no value, so a caller that gets a change
// knows there is something to commit.
std::optional<BlockChange> plan_block_change_if_any(const BlockPlanReads& plan, const IVec3& relative,
                                                    BlockStateId state, bool with_updates, bool replace_banner) {
  BlockChange change = pipeline::plan(plan, relative, state, with_updates, replace_banner);
  if (change.empty()) return std::nullopt;
  return change;
}

// Whether no entity box stands in a block of height `box_top` at `position` (world coordinates).
bool placement_unobstructed_at(const BlockReads& reads, const FallingBlockStore& falling, const IVec3& position,
                               double box_top) {
  const std::optional<IVec3> relative = reads.relative_position(position);
  // A position that cannot be made relative counts as obstructed, which refuses the placement.
  if (!relative) return false;
  // The box fills the block's whole width and depth from its floor up: a `box_top` of 0.5 tests
  // the lower half only.
  const ShapeBox box{0, 0, 0, 1, static_cast<float>(box_top), 1};
  return placement::placement_unobstructed(reads, falling.blocks, *relative, std::span(&box, 1));
}

// The climbable tag with trapdoors over ladders; without the tag only the plain climbing blocks count.
OptionalBool climbable_code_at(const BlockReads& reads, const IVec3& position) {
  bool loaded = false;
  BlockTraits traits;
  const BlockState* state = full_chunk_state(reads, position, loaded, &traits);
  // `None` means the answer is unknown, which callers must keep apart from a block that was read
  // and cannot be climbed.
  if (!loaded || state == nullptr) return OptionalBool::None;
  if (reads.installed.climbable_tag)
    return loam::climbable_at(movement_query_context(reads), position, **reads.installed.climbable_tag) !=
                   Climbing::NotClimbable
               ? OptionalBool::True
               : OptionalBool::False;
  // Without the tag the answer rests on this block's own traits alone, and its surroundings are
  // not asked.
  return traits.is(BlockGroup::Climbable) ? OptionalBool::True : OptionalBool::False;
}

}  // namespace loam
