#include "session/game/world/fluid_tick_phase.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/checked_position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/pipeline.h"
#include "session/blocks/fluids/fluid_cells.h"
#include "session/blocks/fluids/lava_mixing.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/tick_scheduling.h"
#include "session/residency/neighbour_ticks.h"
#include "session/residency/saved_chunk_ticks.h"
#include "world/block_traits.h"

namespace loam {
namespace {

using FluidPair = std::pair<TickKey, FluidTickPayload>;
using QueueNode = std::map<TickKey, FluidTickPayload>::node_type;
using PayloadNode = std::set<FluidTickPayload>::node_type;

// Nodes of the fluid queue and of its duplicate set, kept from the ticks taken out for the schedules
// that follow: water that drains or spreads takes a node of each out and puts one of each back on
// every fluid tick. One pool per thread; any queue of the type can take its nodes.
template <typename Node>
class NodePool {
 public:
  Node take() {
    if (nodes_.empty()) return Node{};
    Node node = std::move(nodes_.back());
    nodes_.pop_back();
    return node;
  }
  void give(Node&& node) {
    if (node.empty() || nodes_.size() >= kMaxNodes) return;
    if (nodes_.capacity() == 0) nodes_.reserve(kMaxNodes);
    nodes_.push_back(std::move(node));
  }

 private:
  static constexpr std::size_t kMaxNodes = 4096;
  std::vector<Node> nodes_;
};

NodePool<QueueNode>& queue_nodes() {
  static thread_local NodePool<QueueNode> pool;
  return pool;
}
NodePool<PayloadNode>& payload_nodes() {
  static thread_local NodePool<PayloadNode> pool;
  return pool;
}

// `set.insert(payload).second`, in a kept node when there is one.
bool insert_payload(std::set<FluidTickPayload>& set, const FluidTickPayload& payload) {
  PayloadNode node = payload_nodes().take();
  if (node.empty()) return set.insert(payload).second;
  node.value() = payload;
  auto inserted = set.insert(std::move(node));
  if (!inserted.inserted) payload_nodes().give(std::move(inserted.node));
  return inserted.inserted;
}

// `queue.insert_or_assign(key, payload)`, in a kept node when there is one.
void insert_queued(std::map<TickKey, FluidTickPayload>& queue, const TickKey& key, const FluidTickPayload& payload) {
  QueueNode node = queue_nodes().take();
  if (node.empty()) {
    queue.insert_or_assign(key, payload);
    return;
  }
  node.key() = key;
  node.mapped() = payload;
  auto inserted = queue.insert(std::move(node));
  if (!inserted.inserted) {
    inserted.position->second = payload;
    queue_nodes().give(std::move(inserted.node));
  }
}

bool is_water_source_tick(const FluidTickPayload& p) { return !p.lava && p.source; }

// Whether the bubble column's "drag" reads as "true" or "false".
bool drag_readable(const BlockState& state) {
  const auto drag = state.properties.find("drag");
  return drag != state.properties.end() && (drag->second == "true" || drag->second == "false");
}

bool origin_relative(const BlockReads& reads, const IVec3& at, IVec3& relative) {
  const std::optional<IVec3> r = local_from_world(reads.world, at);
  if (r) relative = *r;
  return r.has_value();
}

// Where a fluid tick can be looked at now: its position relative to the origin, in a resident full
// chunk; none when it must wait.
std::optional<IVec3> runnable_position(const BlockReads& reads, const IVec3& at) {
  IVec3 relative;
  if (!origin_relative(reads, at, relative) || !reads.chunk_full_at(at.x, at.z)) return std::nullopt;
  return relative;
}

// Puts the parked ticks of every chunk that is now resident and full back into the queue.
void release_parked_ticks(ScheduledTicks& scheduled, const BlockReads& reads) {
  auto& parked = scheduled.parked_fluid_ticks;
  for (auto it = parked.begin(); it != parked.end();) {
    if (!reads.chunk_full_at(it->first.x * 16, it->first.z * 16)) {
      ++it;
      continue;
    }
    // Keys are unique, so every node moves over.
    scheduled.queues.fluid.queue.merge(it->second);
    it = parked.erase(it);
  }
}

const BlockState& state_at(const BlockReads& reads, const IVec3& at) {
  const BlockState* state = reads.world.world->state(reads.block_at(at));
  return state ? *state : *reads.world.world->state(reads.blocks.air);
}

// An id the registry never handed out reads as air in `state_at`, and neither is a bubble column.
bool at_bubble_column(const BlockReads& reads, const IVec3& at) {
  return reads.world.world->traits(reads.block_at(at)).is(NamedBlock::BubbleColumn);
}

// The queue entry a drained ordering tick stands for: the same due, position and fluid, and not
// taken yet. The entry with the same priority and order comes first, as it always does while the
// two agree; otherwise every entry of that due is looked at.
std::optional<std::map<TickKey, FluidTickPayload>::iterator> queued_pair(std::map<TickKey, FluidTickPayload>& queue,
                                                                         const std::set<TickKey>& taken, TickClock due,
                                                                         const ScheduledTick& tick,
                                                                         const SavedFluidTick& fluid) {
  const FluidTickPayload wanted{fluid.position, fluid.lava, fluid.source};
  const auto usable = [&](const auto& it) {
    return it != queue.end() && it->first.due == due && it->second == wanted && !taken.contains(it->first);
  };
  for (auto it = queue.lower_bound(TickKey{due, tick.priority, tick.order, 0});
       it != queue.end() && it->first.due == due && it->first.priority == tick.priority &&
       it->first.order == tick.order;
       ++it) {
    if (usable(it)) return it;
  }
  for (auto it = queue.lower_bound(
           TickKey{due, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int64_t>::min(), 0});
       it != queue.end() && it->first.due == due; ++it) {
    if (usable(it)) return it;
  }
  return std::nullopt;
}

}  // namespace

namespace fluid_ticks {

std::vector<std::pair<TickKey, FluidTickPayload>> choose_due_ticks(ScheduledTicks& scheduled, const BlockReads& reads,
                                                                   TickClock now) {
  TickQueue<FluidTickPayload>& q = scheduled.queues.fluid;
  std::vector<FluidPair> run;
  release_parked_ticks(scheduled, reads);
  if (scheduled.fluid_ordering) {
    std::optional<TickOrdering> mirror = std::exchange(scheduled.fluid_ordering, std::nullopt);
    // Parked ticks are due, so with any of them the queue would have had a due tick here.
    if ((q.queue.empty() || q.queue.begin()->first.due > now) && scheduled.parked_fluid_ticks.empty()) {
      scheduled.fluid_ordering = std::move(mirror);
      return run;
    }
    // A limit past the 64-bit range can never be collected, so the ordering would stop every fluid
    // for good; it is dropped instead and the queue decides.
    const TickClock limit = now + mirror->base;
    if (limit <= std::numeric_limits<std::int64_t>::max()) {
      const std::vector<ScheduledTick> collected =
          mirror->store.collect_due(static_cast<std::int64_t>(limit), kFluidTicksPerTick, *reads.world.world);
      std::vector<std::map<TickKey, FluidTickPayload>::iterator> matched;
      std::set<TickKey> taken;
      bool agrees = true;
      for (const ScheduledTick& tick : collected) {
        const TickClock due = static_cast<TickClock>(tick.due) - mirror->base;
        const std::optional<SavedFluidTick> fluid =
            saved_fluid_tick_kind(TickRecord{tick.id, tick.x, tick.y, tick.z, 0, 0});
        if (due > now || !fluid) {
          agrees = false;
          break;
        }
        const auto pair = queued_pair(q.queue, taken, due, tick, *fluid);
        if (!pair || !runnable_position(reads, fluid->position) ||
            (is_water_source_tick((*pair)->second) && at_bubble_column(reads, fluid->position))) {
          agrees = false;
          break;
        }
        taken.insert((*pair)->first);
        matched.push_back(*pair);
      }
      if (agrees) {
        run.reserve(matched.size());
        for (const auto& it : matched) {
          payload_nodes().give(q.payloads.extract(it->second));
          run.emplace_back(it->first, it->second);
          queue_nodes().give(q.queue.extract(it));
        }
        scheduled.fluid_ordering = std::move(mirror);
        return run;
      }
    }
  }
  // At most this many are taken, so the list grows once.
  std::size_t due = 0;
  for (auto it = q.queue.begin(); it != q.queue.end() && it->first.due <= now && due < kFluidTicksPerTick; ++it) ++due;
  run.reserve(due);
  std::vector<FluidPair> keep;
  while (!q.queue.empty() && q.queue.begin()->first.due <= now && run.size() < kFluidTicksPerTick) {
    auto node = q.queue.extract(q.queue.begin());
    const IVec3& at = node.mapped().position;
    IVec3 relative;
    bool wait = !origin_relative(reads, at, relative);
    if (!wait && !reads.chunk_full_at(at.x, at.z)) {
      // Kept like any tick that must wait, only out of the walk until its chunk is full.
      const ChunkPos chunk = chunk_of(at);
      scheduled.parked_fluid_ticks[chunk].insert(std::move(node));
      continue;
    }
    if (!wait && is_water_source_tick(node.mapped())) {
      wait = at_bubble_column(reads, at) && !drag_readable(state_at(reads, at));
    }
    if (wait) {
      keep.emplace_back(node.key(), std::move(node.mapped()));
      queue_nodes().give(std::move(node));
      continue;
    }
    payload_nodes().give(q.payloads.extract(node.mapped()));
    run.emplace_back(node.key(), std::move(node.mapped()));
    queue_nodes().give(std::move(node));
  }
  for (FluidPair& pair : keep) insert_queued(q.queue, pair.first, pair.second);
  return run;
}

bool mix_lava_and_water(BlockWrites& writes, std::uint64_t ticks_completed, EventQueues& queues,
                        const IVec3& relative) {
  const std::optional<IVec3> absolute = world_from_local(writes.world, relative);
  if (!absolute) return false;
  const std::optional<MixingResult> result = lava_mixing::mixing_result(writes.reads(), relative);
  if (!result) return false;
  if (!pipeline::set_with_updates(writes, relative, lava_mixing::mixing_result_state(writes.hooks, *result)))
    return false;
  push_lava_extinguish(ticks_completed, queues, *absolute);
  return true;
}

}  // namespace fluid_ticks

// ---- The simulation over the game ----

namespace {

using Kind = FluidWrite::Kind;
using Form = FluidCell::Form;

bool is_waterlog(Kind kind) { return kind >= Kind::WaterlogSlab; }

// Whether the cell is still the dry target the write was planned for.
bool waterlog_target_unchanged(const FluidWrite& write, const FluidCell& cell) {
  switch (write.kind) {
    case Kind::WaterlogSlab: return cell.form == Form::Slab && !cell.waterlogged && cell.top == write.top;
    case Kind::WaterlogStairs: return cell.form == Form::Stairs && !cell.waterlogged && cell.octants == write.octants;
    case Kind::WaterlogChest: return cell.form == Form::Chest && !cell.waterlogged;
    case Kind::WaterlogFence: return cell.form == Form::DryFence;
    case Kind::WaterlogLadder: return cell.form == Form::Ladder && !cell.waterlogged && cell.wall() == write.wall;
    default: return false;
  }
}

}  // namespace

bool fluid_ticks::apply_fluid_write(const FluidWriteRecords& records, const FluidWrite& write, FluidState::Fluid ticked,
                                    const FluidEnv& env) {
  BlockWrites& writes = records.writes;
  const IVec3& y = write.position;
  BlockStateId target = writes.blocks.air;
  std::optional<BlockStateId> washed;
  switch (write.kind) {
    case Kind::RemoveFluid: break;
    case Kind::SetFluid: {
      target = fluid_ticks::fluid_block_state(records.tables, records.rule_caches.fluid_state_ids, write.fluid);
      const auto [loaded, id] = writes.reads().full_chunk_block_at(y);
      const BlockState* plant = loaded ? writes.world.world->state(id) : nullptr;
      if (plant && writes.world.world->traits(id).is(BlockGroup::ShortPlant) && plant->properties.empty() &&
          writes.installed.washed_away_blocks && (*writes.installed.washed_away_blocks)->contains(plant->name))
        washed = id;
      break;
    }
    case Kind::Solidify: target = lava_mixing::mixing_result_state(writes.hooks, write.mixing_result); break;
    default: {
      if (!waterlog_target_unchanged(write,
                                     fluid_cells::cell_at(writes.reads(), records.rule_caches.fluid_cell_forms, y)))
        return true;
      const auto [loaded, id] = writes.reads().full_chunk_block_at(y);
      const BlockState* dry = loaded ? writes.world.world->state(id) : nullptr;
      if (dry == nullptr) return true;
      BlockState wet = *dry;
      wet.properties["waterlogged"] = "true";
      target = intern_block_state(records.tables, std::move(wet));
      break;
    }
  }

  const std::optional<IVec3> absolute = world_from_local(writes.world, y);
  if (washed && ticked == FluidState::Fluid::Water) {
    BlockChange plan = pipeline::plan(writes.plan_reads(), y, target, true, false);
    if (plan.empty()) return false;
    Result<BlockLootRoll> loot = loam::roll_block_loot(records.loot, *washed, std::nullopt, false);
    if (!loot) return false;
    if (absolute) drop_block_loot(records.loot, *absolute, std::nullopt, std::move(loot->stacks));
    pipeline::commit(writes, y, target, true, std::move(plan));
  } else if (washed) {
    // The event goes first so the commit's consequences see it; a refused plan takes it back.
    std::optional<std::optional<LavaExtinguishEvent>> pushed;
    if (absolute)
      pushed = fluid_ticks::push_lava_extinguish(records.schedule.driver.ticks_completed, records.queues, *absolute);
    BlockChange plan = pipeline::plan(writes.plan_reads(), y, target, true, false);
    if (plan.empty()) {
      if (pushed) records.queues.lava_mix.take_back(std::move(*pushed));
      return false;
    }
    pipeline::commit(writes, y, target, true, std::move(plan));
  } else {
    BlockChange plan = pipeline::plan(writes.plan_reads(), y, target, true, false);
    if (plan.empty()) return false;
    pipeline::commit(writes, y, target, true, std::move(plan));
  }

  if (ticked == FluidState::Fluid::Lava && write.kind == Kind::Solidify && write.mixing_result == MixingResult::Stone &&
      absolute)
    fluid_ticks::push_lava_extinguish(records.schedule.driver.ticks_completed, records.queues, *absolute);
  if (is_waterlog(write.kind)) {
    if (const std::optional<FluidState> fluid = writes.reads().ticking_fluid(target)) {
      const std::int32_t delay = fluid->fluid != FluidState::Fluid::Lava ? kWaterTickDelay
                                 : env.fast_lava != 0                    ? kFastLavaTickDelay
                                                                         : kLavaTickDelay;
      fluid_ticks::schedule_fluid_tick(records.schedule, y, *fluid, delay);
    }
  }
  return true;
}

namespace {

// The simulation's view of a game for one run: cells from the per-state caches, writes through the
// block-change pipeline, ticks into the game's one fluid queue.
class GameFluidContext final : public FluidSimContext {
 public:
  GameFluidContext(LoadedGame& game, FluidEnv env, FluidState::Fluid fluid_kind);

  FluidCell cell_at(const IVec3& position) override;
  void cells_along_x(const IVec3& start, std::size_t count, FluidCell* out) override;
  void schedule_fluid_tick(const IVec3& position, const FluidState& fluid, std::uint64_t delay) override;
  bool apply_fluid_write(const FluidWrite& write) override;
  Lcg48Random& world_random() override;

 private:
  // Whether the game's classified fluid cells are those of its installed tables.
  void check_forms();

  LoadedGame& game_;
  // What every write of the run goes through, built at its first write: many runs write nothing.
  std::optional<BlockChangeContext> writes_;
  bool forms_current_ = false;
  // A tick reads its neighbourhood many times over between two writes; a new reader after each.
  FullChunkReader reads_;
};

GameFluidContext::GameFluidContext(LoadedGame& game, FluidEnv env, FluidState::Fluid fluid_kind)
    : FluidSimContext(env, fluid_kind), game_(game), reads_(BlockReads(game).full_chunk_reader()) {
  check_forms();
}

void GameFluidContext::check_forms() {
  const FluidCellForms& forms = game_.rule_caches.fluid_cell_forms;
  const auto& asset_ids = game_.installed.blockstate_asset_ids;
  const auto& washed = game_.installed.washed_away_blocks;
  forms_current_ =
      forms.asset_ids == (asset_ids ? asset_ids->get() : nullptr) && forms.washed == (washed ? washed->get() : nullptr);
}

FluidCell GameFluidContext::cell_at(const IVec3& position) {
  const auto [loaded, id] = reads_.block_at(position);
  if (!loaded) return FluidCell::blocked();
  // The classified states first, without `fluid_cells::cell_of`'s checks of the installed tables, which
  // `check_forms` made.
  const FluidCellForms& forms = game_.rule_caches.fluid_cell_forms;
  if (forms_current_ && id < forms.known.size() && forms.known[id]) return forms.cells[id];
  const FluidCell cell = fluid_cells::cell_of(BlockReads(game_), game_.rule_caches.fluid_cell_forms, true, id);
  check_forms();
  return cell;
}

void GameFluidContext::cells_along_x(const IVec3& start, std::size_t count, FluidCell* out) {
  constexpr std::size_t kBatch = 16;
  std::array<std::pair<bool, BlockStateId>, kBatch> blocks;
  for (std::size_t done = 0; done < count; done += kBatch) {
    const std::size_t n = std::min(kBatch, count - done);
    reads_.blocks_along_x({start.x + static_cast<std::int32_t>(done), start.y, start.z}, n, blocks.data());
    for (std::size_t i = 0; i < n; ++i) {
      const auto [loaded, id] = blocks[i];
      const FluidCellForms& forms = game_.rule_caches.fluid_cell_forms;
      if (!loaded) {
        out[done + i] = FluidCell::blocked();
      } else if (forms_current_ && id < forms.known.size() && forms.known[id]) {
        out[done + i] = forms.cells[id];
      } else {
        out[done + i] = fluid_cells::cell_of(BlockReads(game_), game_.rule_caches.fluid_cell_forms, true, id);
        check_forms();
      }
    }
  }
}

void GameFluidContext::schedule_fluid_tick(const IVec3& position, const FluidState& fluid, std::uint64_t delay) {
  const std::uint64_t bounded = std::min<std::uint64_t>(delay, std::numeric_limits<std::int32_t>::max());
  fluid_ticks::schedule_fluid_tick(TickSchedule(game_), position, fluid, static_cast<std::int32_t>(bounded));
  // Scheduling reaches the game's rules, which may have changed the world.
  reads_ = BlockReads(game_).full_chunk_reader();
  check_forms();
}

bool GameFluidContext::apply_fluid_write(const FluidWrite& write) {
  if (!writes_) writes_.emplace(game_);
  const bool applied =
      fluid_ticks::apply_fluid_write(FluidWriteRecords(writes_->writes(), game_), write, fluid_kind, env);
  reads_ = BlockReads(game_).full_chunk_reader();
  check_forms();
  return applied;
}

Lcg48Random& GameFluidContext::world_random() { return game_.randoms.world_random; }

// One fluid tick at `relative` over the real simulation. Not done keeps the tick pending; `changed`
// asks the tick loop to reschedule the position because a write was refused.
FluidTickOutcome run_tick(LoadedGame& game, const FluidEnvironment& environment, const IVec3& relative) {
  const FluidEnv env{environment.water_source_conversion, environment.lava_source_conversion, environment.fast_lava};
  GameFluidContext context(game, env, environment.fluid.fluid);
  const FluidTickResult result = fluid_sim::tick_fluid_at(context, relative, environment.fluid, env);
  return FluidTickOutcome{result == FluidTickResult::Done, result == FluidTickResult::Done && context.write_failed};
}

}  // namespace

void fluid_ticks::run_fluid_ticks(LoadedGame& game) {
  // Most ticks have no fluid tick queued or parked, and then the phase changes nothing.
  if (game.scheduled.queues.fluid.queue.empty() && game.scheduled.parked_fluid_ticks.empty()) return;
  const std::uint8_t fast_lava = game.setup.fast_lava;
  const std::uint8_t water_conversion = game.scheduled.water_source_conversion;
  const std::uint8_t lava_conversion = game.scheduled.lava_source_conversion;
  const TickClock now = static_cast<TickClock>(game.driver.ticks_completed) + 1;
  const BlockReads reads(game);
  std::vector<FluidPair> run = fluid_ticks::choose_due_ticks(game.scheduled, reads, now);

  TickQueue<FluidTickPayload>& q = game.scheduled.queues.fluid;
  std::vector<FluidPair> keep;
  const auto set_aside = [&](FluidPair& pair) {
    insert_payload(q.payloads, pair.second);
    keep.push_back(std::move(pair));
  };
  for (FluidPair& pair : run) {
    const FluidTickPayload& tick = pair.second;
    const std::optional<IVec3> relative = runnable_position(reads, tick.position);
    if (!relative) {
      set_aside(pair);
      continue;
    }
    const BlockStateId id = BlockReads(game).block_at(tick.position);
    const BlockState* state = game.world.world->state(id);
    if (is_water_source_tick(tick) && state && game.world.world->traits(id).is(NamedBlock::BubbleColumn) &&
        !drag_readable(*state)) {
      set_aside(pair);
      continue;
    }
    game.ticks.scheduled_tick_chunks.insert(chunk_of(tick.position));
    const FluidState fluid = BlockReads(game).ticking_fluid(id).value_or(FluidState{});
    if (fluid.fluid == FluidState::Fluid::None || (fluid.fluid == FluidState::Fluid::Lava) != tick.lava ||
        fluid.source != tick.source)
      continue;
    const FluidTickOutcome outcome =
        run_tick(game, FluidEnvironment{water_conversion, lava_conversion, fast_lava, fluid}, *relative);
    if (!outcome.done) {
      set_aside(pair);
      continue;
    }
    if (!outcome.changed) continue;
    const FluidState after =
        BlockReads(game).ticking_fluid(BlockReads(game).block_at(tick.position)).value_or(FluidState{});
    if (after.fluid == FluidState::Fluid::None || (after.fluid == FluidState::Fluid::Lava) != tick.lava) continue;
    const std::int32_t delay = !tick.lava ? kWaterTickDelay : (fast_lava != 0 ? kFastLavaTickDelay : kLavaTickDelay);
    fluid_ticks::schedule_fluid_tick(TickSchedule(game), *relative, after, delay);
  }
  if (!keep.empty()) game.scheduled.fluid_ordering.reset();
  for (FluidPair& pair : keep) insert_queued(q.queue, pair.first, pair.second);
}

namespace tick {

void scheduled_fluid_ticks(LoadedGame& game) { fluid_ticks::run_fluid_ticks(game); }

}  // namespace tick

void fluid_ticks::schedule_fluid_tick(const TickSchedule& schedule, const IVec3& relative, const FluidState& fluid,
                                      std::int32_t delay) {
  const std::optional<IVec3> at = world_from_local(schedule.world, relative);
  if (!at) return;
  TickQueues& q = schedule.scheduled.queues;
  const std::int64_t order = q.next_sub_tick++;
  const bool lava = fluid.fluid == FluidState::Fluid::Lava;
  const FluidTickPayload payload{*at, lava, fluid.source};
  const bool already = !insert_payload(q.fluid.payloads, payload);
  const TickClock clock = schedule.now();
  if (!already) {
    schedule.scheduled_chunks.insert(chunk_of(*at));
    insert_queued(q.fluid.queue, TickKey{clock + delay, 0, order, q.fluid_insertion_counter++}, payload);
  }
  if (schedule.scheduled.fluid_ordering &&
      !schedule.scheduled.fluid_ordering->offer(fluid_ticks::tick_name(lava, fluid.source), *at, clock, delay, order,
                                                already))
    schedule.scheduled.fluid_ordering.reset();
}

BlockStateId fluid_ticks::fluid_block_state(const StateTables& tables, FluidStateIds& known_ids,
                                            const FluidState& fluid) {
  const int level = fluid.source ? 0 : (8 - fluid.amount) + (fluid.falling ? 8 : 0);
  const bool lava = fluid.fluid == FluidState::Fluid::Lava;
  const char* name = lava ? "voxelmoor:lava" : "voxelmoor:water";
  // Every fluid write asks this; building and looking up the state each time would cost more than the
  // rest of the write.
  std::optional<BlockStateId>* known = nullptr;
  if (level >= 0 && level < 16) {
    known = &known_ids.ids[static_cast<std::size_t>(level + (lava ? 16 : 0))];
    if (known_ids.registry == tables.world.world->block_states.instance() && *known) return **known;
  }
  const BlockStateId id = intern_block_state(tables, BlockState{name, {{"level", std::to_string(level)}}});
  if (known) {
    // Interning may have copied the world, and with it the registry.
    if (known_ids.registry != tables.world.world->block_states.instance()) {
      known_ids = FluidStateIds{};
      known_ids.registry = tables.world.world->block_states.instance();
    }
    known_ids.ids[static_cast<std::size_t>(level + (lava ? 16 : 0))] = id;
  }
  return id;
}

void recheck_fluid_source(const BlockReads& reads, const TickSchedule& schedule, const IVec3& relative,
                          BlockStateId state) {
  const BlockState* s = reads.world.world->state(state);
  if (!s || state >= reads.states.fluids.size()) return;
  if (!reads.world.world->traits(state).has(BlockFlag::FluidBlock)) return;
  const FluidState& fluid = reads.states.fluids[state];
  if (fluid.fluid != FluidState::Fluid::Water) return;
  fluid_ticks::schedule_fluid_tick(schedule, relative, fluid, kWaterTickDelay);
}

}  // namespace loam
