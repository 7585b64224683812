/*
 * Works off the queue of block changes and applies what each one causes around it.
 * drain_block_changes takes the entries in order and runs one Cascade for each: first the fluid,
 * bubble column and falling ticks of the changed block P itself, then two passes over its six
 * neighbours, then the lamps around a switch's support and the soil below. A rule either schedules
 * a later tick or commits another change through the pipeline. The world can have moved on since a
 * change was queued, so the steps compare what stands at P with the recorded state or read it
 * again.
 */
#include "session/game/world/block_change_cascade.h"

#include <array>
#include <string>
#include <utility>

#include "core/checked_position.h"
#include "session/blocks/changes/attached_support.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/block_ticks.h"
#include "session/blocks/changes/cascade.h"
#include "session/blocks/fluids/bubble_column_staging.h"
#include "session/blocks/growth/crops.h"
#include "session/blocks/growth/leaves.h"
#include "session/blocks/redstone/redstone_lamp.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/game/world/game_event_emission.h"
#include "session/game/world/placed_fences.h"
#include "session/game/world/resident_chunk_updates.h"
#include "session/game/world/tick_probes.h"
#include "session/game/world/world_phases.h"
#include "session/residency/neighbour_ticks.h"
#include "world/block_traits.h"
#include "world/button_table.h"
#include "world/collision.h"

namespace loam {
namespace {

// Block change pipeline.
std::optional<bool> redstone_lamp_lit_state(const LoadedGame& game, BlockStateId state) {
  const BlockState* block = game.world.world->state(state);
  if (!block) return std::nullopt;
  const OptionalBool lit = redstone_lamp::redstone_lamp_lit_state(*block);
  // No answer stays distinct from unlit: callers use the presence of a value to recognise a lamp.
  if (lit == OptionalBool::None) return std::nullopt;
  return lit == OptionalBool::True;
}

void destroy_banner_at(LoadedGame& game, const IVec3& position) {
  const auto [loaded, id] = BlockReads(game).full_chunk_block_at(position);
  if (!loaded) return;
  BlockChangeContext change(game);
  BlockPlanContext plan(game);
  loam::destroy_banner(BlockDestroyRecords(change.writes(), plan.reads(), game), position, id, false);
}

constexpr IVec3 kDown{0, -1, 0};
constexpr FluidState kWaterSource{FluidState::Fluid::Water, true, false, 8};
constexpr IVec3 kUp{0, 1, 0};

// The first pass wakes bubble columns and lamps; the second runs the neighbour rules.
constexpr std::array<IVec3, 6> kFirstPass = {IVec3{-1, 0, 0}, IVec3{1, 0, 0},  IVec3{0, -1, 0},
                                             IVec3{0, 1, 0},  IVec3{0, 0, -1}, IVec3{0, 0, 1}};
// The three orders differ on purpose of sequence, not of content: each holds the same six
// directions. A rule can alter the world that the next direction sees, so reordering an array
// changes results.
constexpr std::array<IVec3, 6> kSecondPass = {IVec3{-1, 0, 0}, IVec3{1, 0, 0},  IVec3{0, 0, -1},
                                              IVec3{0, 0, 1},  IVec3{0, -1, 0}, IVec3{0, 1, 0}};
constexpr std::array<IVec3, 6> kLampOrder = {IVec3{0, -1, 0}, IVec3{0, 1, 0},  IVec3{0, 0, -1},
                                             IVec3{0, 0, 1},  IVec3{-1, 0, 0}, IVec3{1, 0, 0}};

IVec3 negated(const IVec3& v) { return {-v.x, -v.y, -v.z}; }

bool is_open(const BlockTraits& traits) { return traits.has(BlockFlag::Air) || traits.has(BlockFlag::FluidBlock); }

// Any other text for drag counts as unreadable, and the column rules then leave the block alone.
bool readable_drag(const BlockState& state) {
  const auto it = state.properties.find("drag");
  return it != state.properties.end() && (it->second == "true" || it->second == "false");
}

DVec3 centre_of(const IVec3& absolute) {
  return {static_cast<double>(absolute.x) + 0.5, static_cast<double>(absolute.y) + 0.5,
          static_cast<double>(absolute.z) + 0.5};
}

// One run of the consequences of a change at P.
class Cascade {
 public:
  Cascade(LoadedGame& game, const IVec3& position, BlockStateId old_id, BlockStateId new_id)
      : game_(game), p_(position), old_id_(old_id), new_id_(new_id) {}

  void run() {
    const BlockState* old_state = game_.world.world->state(old_id_);
    const BlockState* new_state = game_.world.world->state(new_id_);
    if (new_state == nullptr) return;
    // Copied instead of referenced, because later steps can intern states and move the registry's
    // entries.
    const std::string new_name = new_state->name;
    const bool same_name = old_state != nullptr && old_state->name == new_name;
    const std::optional<std::uint8_t> falling = neighbour_ticks::falling_kind(new_name);
    // Both supports are offsets from P, worked out up front from the recorded states. The old one
    // matters too: a removed switch must still update the lamps that its support block powered.
    const std::optional<IVec3> support_a = attached_switch_support(BlockReads(game_), old_id_);
    const std::optional<IVec3> support_b = attached_switch_support(BlockReads(game_), new_id_);

    // A change of block ticks the fluid at P unless the new block is a bubble column. With the
    // name unchanged, this happens just for water, for instance when its level changes.
    if ((!same_name && !game_.world.world->traits(new_id_).is(NamedBlock::BubbleColumn)) ||
        (same_name && game_.world.world->traits(new_id_).is(NamedBlock::Water))) {
      // The state is compared first because something may already have replaced the recorded
      // block; a tick for it would then be misplaced.
      if (state_at(p_) == new_id_) fluid_tick(p_, new_id_);
    }
    if (state_at(p_) == new_id_)
      loam::bubble_column_neighbour_update(BlockReads(game_), TickSchedule(game_), p_, new_id_);
    if (!same_name && falling && state_at(p_) == new_id_)
      schedule_block_tick_of_kind(TickSchedule(game_), p_, *falling);

    for (const IVec3& d : kFirstPass) {
      const std::optional<IVec3> n = checked_add(p_, d);
      if (!n) continue;
      const std::optional<BlockStateId> s = state_at(*n);
      if (!s) continue;
      loam::bubble_column_neighbour_update(BlockReads(game_), TickSchedule(game_), *n, *s);
      const std::optional<BlockStateId> again = state_at(*n);
      // This tests whether the optional has a value, not the value itself: an unlit lamp holds
      // false and must still be updated.
      if (again && redstone_lamp_lit_state(game_, *again))
        redstone_lamp::update(BlockChangeContext(game_).writes(), SignalReads(game_), *n);
    }
    for (const IVec3& d : kSecondPass) neighbour(d);

    if (support_a) lamps_around(*support_a);
    // Skipped when both states hang on the same side, so the same lamps are not visited twice.
    if (support_b && support_b != support_a) lamps_around(*support_b);
    soil_below();
  }

 private:
  // The state at a relative position when its chunk is full; none when it cannot be read.
  std::optional<BlockStateId> state_at(const IVec3& position) const {
    const auto [loaded, id] = BlockReads(game_).full_chunk_block_at(position);
    if (!loaded || game_.world.world->state(id) == nullptr) return std::nullopt;
    return id;
  }
  // Dereferences without a check, so the id must be in the registry: pass one from state_at, or
  // new_id_, which run has tested. The reference can go stale once a rule interns a state.
  const BlockState& state_of(BlockStateId id) const { return *game_.world.world->state(id); }
  std::optional<IVec3> absolute(const IVec3& relative) const { return world_from_local(game_.world, relative); }

  Sturdiness sturdy_toward(const BlockState& state, BlockStateId id, const IVec3& direction) const {
    return collision::face_is_sturdy(state, game_.world.world->traits(id), direction);
  }

  std::int32_t lava_delay() const { return game_.setup.fast_lava != 0 ? 10 : 30; }

  void fluid_tick(const IVec3& position, BlockStateId id) {
    const std::optional<FluidState> fluid = BlockReads(game_).ticking_fluid(id);
    if (!fluid) return;
    if (fluid->fluid == FluidState::Fluid::Lava) {
      // Lava that reacts with water here is dealt with on the spot, so no flow tick is scheduled
      // for it.
      if (fluid_ticks::mix_lava_and_water(BlockChangeContext(game_).writes(), game_.driver.ticks_completed,
                                          game_.queues, position))
        return;
      fluid_ticks::schedule_fluid_tick(TickSchedule(game_), position, *fluid, lava_delay());
    } else {
      fluid_ticks::schedule_fluid_tick(TickSchedule(game_), position, *fluid, kWaterTickDelay);
    }
  }

  void destroy_event(const IVec3& relative) {
    if (const std::optional<IVec3> at = absolute(relative))
      game_events::emit_game_event_by(GameEventContext(game_), "voxelmoor:block_destroy", centre_of(*at), std::nullopt);
  }

  // Plans `replacement` at N, rolls the loot of what stands there and only then commits: a block
  // whose loot cannot be rolled stays.
  bool break_with_loot(const IVec3& n, BlockStateId standing, BlockStateId replacement) {
    BlockChange plan = pipeline::plan(BlockPlanContext(game_).reads(), n, replacement, true, false);
    // An empty plan means the change cannot be made, and the caller goes on with its other rules.
    // After true it must stop, since N no longer holds the state it was working with.
    if (plan.empty()) return false;
    Result<BlockLootRoll> loot = loam::roll_block_loot(BlockLootContext(game_), standing, std::nullopt, false);
    if (!loot) return false;
    if (const std::optional<IVec3> at = absolute(n))
      drop_block_loot(BlockLootContext(game_), *at, std::nullopt, std::move(loot->stacks));
    pipeline::commit(BlockChangeContext(game_).writes(), n, replacement, true, std::move(plan));
    destroy_event(n);
    return true;
  }

  // Applies the rules to the neighbour N that lies in direction d from P; `back` points from N to
  // P. The order counts: a rule that replaces N returns, so that later ones do not act on a block
  // that is gone.
  void neighbour(const IVec3& d) {
    const std::optional<IVec3> n = checked_add(p_, d);
    const std::optional<IVec3> n_abs = n ? absolute(*n) : std::nullopt;
    if (!n || !n_abs) return;
    const IVec3 back = negated(d);
    // N and P are read together before any rule runs, and mostly lie in one chunk.
    FullChunkReader reads = BlockReads(game_).full_chunk_reader();
    const auto [loaded, neighbour_id] = reads.block_at(*n);
    if (!loaded) {
      // A neighbour that cannot be read yet has its sideways connection noted under its own chunk,
      // as absolute positions that do not depend on the current origin. The remaining rules are
      // dropped for it.
      if (d.y == 0 && game_.installed.fence_connection_tags) {
        if (const std::optional<IVec3> p_abs = absolute(p_))
          game_.deferred.connections[chunk_of(*n_abs)].insert({*n_abs, *p_abs});
      }
      return;
    }
    const std::optional<BlockStateId> s_id =
        game_.world.world->state(neighbour_id) != nullptr ? std::optional(neighbour_id) : std::nullopt;
    const auto [p_loaded, p_read] = reads.block_at(p_);
    const std::optional<BlockStateId> p_id =
        p_loaded && game_.world.world->state(p_read) != nullptr ? std::optional(p_read) : std::nullopt;
    if (!s_id || !p_id) return;
    // Rules may intern states, which can move the registry's entries: read them again after each.
    const BlockState* s = &state_of(*s_id);
    const BlockState* at_p = &state_of(*p_id);
    // Looks the same two ids up again; it does not read the world, so s_id and p_id stay as they
    // were at the start.
    const auto reread = [&] {
      s = &state_of(*s_id);
      at_p = &state_of(*p_id);
    };

    // Snowy ground, then straight on to the connections.
    bool ground = false;
    if (d == kDown && (game_.world.world->traits(*s_id).has(BlockFlag::SnowyGround))) {
      const auto snowy = s->properties.find("snowy");
      if (s->properties.size() == 1 && snowy != s->properties.end() &&
          (snowy->second == "true" || snowy->second == "false")) {
        ground = true;
        // The ground's snowy property follows the block above it, which is P. If P becomes a snow
        // cover over ground with snowy=false, the wanted text is "true" and the state is
        // rewritten. Without a definite answer the property is left alone.
        const OptionalBool wanted =
            snowy_cover(game_.installed.blockstate_asset_ids, game_.installed.snowy_block_tag, at_p->name);
        const std::string text = wanted == OptionalBool::True ? "true" : "false";
        if (wanted != OptionalBool::None && snowy->second != text) {
          BlockState next = *s;
          next.properties["snowy"] = text;
          pipeline::set_with_updates(BlockChangeContext(game_).writes(), *n,
                                     intern_block_state(StateTables(game_), std::move(next)));
          reread();
        }
      }
    }
    if (!ground && d.y == 0) {
      // True means the stairs rule has dealt with N. A failure is treated like false, and the
      // other rules still get their turn.
      const Result<bool> stairs =
          refresh_stairs_shape(BlockChangeContext(game_).writes(), TickSchedule(game_), game_.deferred, *n, *s_id);
      if (stairs && *stairs) return;
      reread();
    }
    if (fences::connection_state_update(BlockChangeContext(game_).writes(), TickSchedule(game_), StateTables(game_),
                                        game_.setup.fast_lava, *n, *s_id, back, *p_id))
      return;
    reread();

    if (game_.world.world->traits(*s_id).has(BlockFlag::Crop)) {
      // The crop breaks on a definite False; when survival cannot be decided it stays. Either way
      // a crop ends here and takes no part in the rules below.
      if (loam::crop_kind_and_age(*s) &&
          crop_can_survive(BlockReads(game_), TickProbeReads(game_), *n) == OptionalBool::False)
        break_with_loot(*n, *s_id, game_.blocks.air);
      return;
    }
    if (game_.world.world->traits(*s_id).is(NamedBlock::Snow) &&
        cascade::snow_layer_can_survive(BlockReads(game_), *n) == OptionalBool::False) {
      // Removed without rolling loot, unlike crops and ladders. With an empty plan the block stays
      // and the later rules are tried.
      BlockChange plan = pipeline::plan(BlockPlanContext(game_).reads(), *n, game_.blocks.air, true, false);
      if (!plan.empty()) {
        pipeline::commit(BlockChangeContext(game_).writes(), *n, game_.blocks.air, true, std::move(plan));
        return;
      }
    }
    // A wall banner falls when the block it hangs on becomes air or fluid. Sturdiness is not
    // consulted, in contrast to the ladder and switch rules below.
    if (game_.world.world->traits(*s_id).has(BlockFlag::WallBanner) &&
        banner_support_direction(*s, game_.world.world->traits(*s_id)) == back &&
        is_open(game_.world.world->traits(*p_id))) {
      destroy_banner_at(game_, *n);
      return;
    }
    if (const std::optional<LadderProps> ladder = collision::ladder_props(*s)) {
      // The ladder is affected just when P is the block that holds it and P's face toward N is
      // definitely not sturdy.
      if (ladder_support_direction(*s) == back && sturdy_toward(*at_p, *p_id, d) == Sturdiness::NotSturdy) {
        const BlockStateId replacement =
            ladder->waterlogged
                ? fluid_ticks::fluid_block_state(StateTables(game_), game_.rule_caches.fluid_state_ids, kWaterSource)
                : game_.blocks.air;
        if (break_with_loot(*n, *s_id, replacement)) return;
        // Reached when the break did not go through. Building the water state may have interned a
        // new entry, so the pointers are refreshed before s is used again.
        reread();
      }
    }
    if (attached_switch_support(BlockReads(game_), *s_id) == back &&
        sturdy_toward(*at_p, *p_id, d) == Sturdiness::NotSturdy) {
      BlockChange plan = pipeline::plan(BlockPlanContext(game_).reads(), *n, game_.blocks.air, true, false);
      if (!plan.empty()) {
        // The name is copied before the commit, which can move the registry's entries and leave s
        // dangling; the loot call after it needs the name.
        const std::string removed = s->name;
        if (removed.empty()) fatal("supported attached block has a known kind");
        pipeline::commit(BlockChangeContext(game_).writes(), *n, game_.blocks.air, true, std::move(plan));
        drop_block_loot_for_change(BlockLootContext(game_), *n_abs, removed);
        return;
      }
    }
    // Does not return: a falling block still goes through the fluid step at the end.
    if (const std::optional<std::uint8_t> kind = neighbour_ticks::falling_kind(s->name))
      schedule_block_tick_of_kind(TickSchedule(game_), *n, *kind);
    if (const std::optional<std::string> leaves = leaves_kind(s->name)) {
      const LeavesInfo info = leaves_state_info(*s);
      if (!info.valid) return;
      if (s->properties.at("waterlogged") == "true") fluid_tick(*n, *s_id);
      // Leaves at a distance other than 1 are always rechecked. At distance 1 the recheck is
      // needed when P reports a nonzero distance value; a P that reports 0 still supports a
      // distance of 1.
      if (info.distance != 1) {
        schedule_leaves_tick(TickSchedule(game_), *n, *leaves);
      } else if (const std::optional<std::uint8_t> value = leaves::distance_value(BlockReads(game_), *p_id);
                 value && *value != 0) {
        schedule_leaves_tick(TickSchedule(game_), *n, *leaves);
      }
      return;
    }
    bubble_column(*n, *s_id, d);
    fluid_tick(*n, *s_id);
  }

  void bubble_column(const IVec3& n, BlockStateId s_id, const IVec3& d) {
    if (!game_.world.world->traits(s_id).is(NamedBlock::BubbleColumn) || !readable_drag(state_of(s_id)) ||
        !game_.installed.bubble_column_tags)
      return;
    const BubbleColumnTags& tags = **game_.installed.bubble_column_tags;
    // A column depends on the block below it. If that cannot be read, or is a column with
    // unreadable drag, nothing is scheduled.
    const std::optional<IVec3> below = checked_add(n, kDown);
    const std::optional<BlockStateId> b_id = below ? state_at(*below) : std::nullopt;
    if (!b_id) return;
    const BlockState& b = state_of(*b_id);
    const bool below_column = game_.world.world->traits(*b_id).is(NamedBlock::BubbleColumn);
    if (below_column && !readable_drag(b)) return;
    const bool can_stand = below_column || tags.is_column_source(b.name);
    bool opening = false;
    // Here N lies under P, so P is the block above the column. If P has become a liquid source,
    // the column may be able to grow into it, and `opening` asks for a tick.
    if (d == kDown) {
      const BlockState& placed = state_of(new_id_);
      if (!game_.world.world->traits(new_id_).is(NamedBlock::BubbleColumn)) {
        const Result<bool> source = is_liquid_source_block(placed, tags);
        if (!source) return;
        opening = *source;
      }
    }
    // Three reasons to tick: the column has lost its footing, the change was directly below it (N
    // is above P), or there is new water above it.
    if (!can_stand || d == kUp || opening)
      loam::schedule_bubble_column_tick(TickSchedule(game_), n, ColumnTickBlock::BubbleColumn, kBubbleColumnDelay);
  }

  // Visits the six blocks around the support, P itself among them, because a switch also powers
  // lamps through the block it is fixed to.
  void lamps_around(const IVec3& support) {
    const std::optional<IVec3> q = checked_add(p_, support);
    if (!q) return;
    for (const IVec3& d : kLampOrder) {
      if (const std::optional<IVec3> n = checked_add(*q, d))
        redstone_lamp::update(BlockChangeContext(game_).writes(), SignalReads(game_), *n);
    }
  }

  void soil_below() {
    const std::optional<IVec3> u = checked_add(p_, kDown);
    const std::optional<BlockStateId> u_id = u ? state_at(*u) : std::nullopt;
    if (!u_id) return;
    const std::optional<SoilKind> kind = classify_farmland_or_path(state_of(*u_id).name);
    if (!kind) return;
    const OptionalBool covered =
        covers_soil(game_.installed.farmland_maintenance_tag, game_.installed.blockstate_asset_ids, *kind,
                    game_.world.world->state(new_id_), game_.world.world->traits(new_id_));
    // Uncovered soil needs no tick. When the cover cannot be decided, farmland is still ticked and
    // a dirt path is not.
    if (covered == OptionalBool::False || (covered == OptionalBool::None && *kind == SoilKind::DirtPath)) return;
    schedule_soil_tick(TickSchedule(game_), *u, *kind);
  }

  LoadedGame& game_;
  IVec3 p_;
  BlockStateId old_id_;
  BlockStateId new_id_;
};

}  // namespace

void drain_block_changes(LoadedGame& game) {
  BlockChangeState& changes = game.changes;
  // A nested call returns at once and leaves its entries to the loop already running, so cascades
  // do not recurse into each other and changes are handled in the order they were queued.
  if (changes.draining_block_changes != 0) return;
  changes.draining_block_changes = 1;
  while (!changes.pending_block_changes.empty()) {
    // Copied and popped before the cascade runs, because the cascade may append to this queue. The
    // loop tests for emptiness each time, so such entries are handled before the drain ends.
    const PendingBlockChange next = changes.pending_block_changes.front();
    changes.pending_block_changes.pop_front();
    Cascade(game, next.position, next.old_id, next.new_id).run();
  }
  changes.draining_block_changes = 0;
}

OptionalBool crop_can_survive(const BlockReads& reads, const TickProbeReads& probes, const IVec3& position) {
  // The light condition, a level of at least 8 at the crop, is worked out here and passed in; the
  // cascade rule combines it with what it reads around the position.
  return cascade::crop_can_survive(reads, position, light_level_at_least(probes, position, 8));
}

}  // namespace loam
