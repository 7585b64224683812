#include "session/blocks/fluid_ticks.h"

#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/checked_position.h"
#include "session/game/loaded_game.h"
#include "session/game/tick_helpers.h"
#include "session/residency/neighbour_ticks.h"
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

bool origin_relative(const LoadedGame& game, const IVec3& at, IVec3& relative) {
  const std::optional<IVec3> r = checked_sub(at, game.world.origin);
  if (r) relative = *r;
  return r.has_value();
}

// Where a fluid tick can be looked at now: its position relative to the origin, in a resident full
// chunk; none when it must wait.
std::optional<IVec3> runnable_position(const LoadedGame& game, const IVec3& at) {
  IVec3 relative;
  if (!origin_relative(game, at, relative) || !game.chunk_full_at(at.x, at.z)) return std::nullopt;
  return relative;
}

// Puts the parked ticks of every chunk that is now resident and full back into the queue.
void release_parked_ticks(LoadedGame& game) {
  auto& parked = game.scheduled.parked_fluid_ticks;
  for (auto it = parked.begin(); it != parked.end();) {
    if (!game.chunk_full_at(it->first.x * 16, it->first.z * 16)) {
      ++it;
      continue;
    }
    // Keys are unique, so every node moves over.
    game.scheduled.queues.fluid.queue.merge(it->second);
    it = parked.erase(it);
  }
}

const BlockState& state_at(const LoadedGame& game, const IVec3& at) {
  const BlockState* state = game.world.world->state(game.block_at(at));
  return state ? *state : *game.world.world->state(game.blocks.air);
}

// An id the registry never handed out reads as air in `state_at`, and neither is a bubble column.
bool at_bubble_column(const LoadedGame& game, const IVec3& at) {
  return game.world.world->traits(game.block_at(at)).is(NamedBlock::BubbleColumn);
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

std::vector<std::pair<TickKey, FluidTickPayload>> LoadedGame::choose_due_fluid_ticks(TickClock now) {
  TickQueue<FluidTickPayload>& q = scheduled.queues.fluid;
  std::vector<FluidPair> run;
  release_parked_ticks(*this);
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
          mirror->store.collect_due(static_cast<std::int64_t>(limit), kFluidTicksPerTick, *world.world);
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
        if (!pair || !runnable_position(*this, fluid->position) ||
            (is_water_source_tick((*pair)->second) && at_bubble_column(*this, fluid->position))) {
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
    bool wait = !origin_relative(*this, at, relative);
    if (!wait && !chunk_full_at(at.x, at.z)) {
      // Kept like any tick that must wait, only out of the walk until its chunk is full.
      const ChunkPos chunk = chunk_of(at);
      scheduled.parked_fluid_ticks[chunk].insert(std::move(node));
      continue;
    }
    if (!wait && is_water_source_tick(node.mapped())) {
      wait = at_bubble_column(*this, at) && !drag_readable(state_at(*this, at));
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

void LoadedGame::run_fluid_ticks() {
  const std::uint8_t fast_lava = setup.fast_lava;
  const std::uint8_t water_conversion = scheduled.water_source_conversion;
  const std::uint8_t lava_conversion = scheduled.lava_source_conversion;
  const TickClock now = static_cast<TickClock>(driver.ticks_completed) + 1;
  std::vector<FluidPair> run = choose_due_fluid_ticks(now);

  TickQueue<FluidTickPayload>& q = scheduled.queues.fluid;
  std::vector<FluidPair> keep;
  const auto set_aside = [&](FluidPair& pair) {
    insert_payload(q.payloads, pair.second);
    keep.push_back(std::move(pair));
  };
  for (FluidPair& pair : run) {
    const FluidTickPayload& tick = pair.second;
    const std::optional<IVec3> relative = runnable_position(*this, tick.position);
    if (!relative) {
      set_aside(pair);
      continue;
    }
    const BlockStateId id = block_at(tick.position);
    const BlockState* state = world.world->state(id);
    if (is_water_source_tick(tick) && state && world.world->traits(id).is(NamedBlock::BubbleColumn) &&
        !drag_readable(*state)) {
      set_aside(pair);
      continue;
    }
    ticks.scheduled_tick_chunks.insert(chunk_of(tick.position));
    const FluidState fluid = services.blocks->block_tick_kind(*this, id);
    if (fluid.fluid == FluidState::Fluid::None || (fluid.fluid == FluidState::Fluid::Lava) != tick.lava ||
        fluid.source != tick.source)
      continue;
    const FluidTickOutcome outcome = services.fluids->tick_fluid(
        *this, FluidEnvironment{water_conversion, lava_conversion, fast_lava, fluid}, *relative);
    if (!outcome.done) {
      set_aside(pair);
      continue;
    }
    if (!outcome.changed) continue;
    const FluidState after = services.blocks->block_tick_kind(*this, block_at(tick.position));
    if (after.fluid == FluidState::Fluid::None || (after.fluid == FluidState::Fluid::Lava) != tick.lava) continue;
    const std::int32_t delay = !tick.lava ? kWaterTickDelay : (fast_lava != 0 ? kFastLavaTickDelay : kLavaTickDelay);
    schedule_fluid_tick(*relative, after, delay);
  }
  if (!keep.empty()) scheduled.fluid_ordering.reset();
  for (FluidPair& pair : keep) insert_queued(q.queue, pair.first, pair.second);
}

namespace tick {

void scheduled_fluid_ticks(LoadedGame& game) { game.run_fluid_ticks(); }

}  // namespace tick

void LoadedGame::schedule_fluid_tick(const IVec3& relative, const FluidState& fluid, std::int32_t delay) {
  const std::optional<IVec3> at = neighbour_ticks::checked_sum(world.origin, relative);
  if (!at) return;
  TickQueues& q = scheduled.queues;
  const std::int64_t order = q.next_sub_tick++;
  const bool lava = fluid.fluid == FluidState::Fluid::Lava;
  const FluidTickPayload payload{*at, lava, fluid.source};
  const bool already = !insert_payload(q.fluid.payloads, payload);
  const TickClock clock = tick_clock();
  if (!already) {
    ticks.scheduled_tick_chunks.insert(chunk_of(*at));
    insert_queued(q.fluid.queue, TickKey{clock + delay, 0, order, q.fluid_insertion_counter++}, payload);
  }
  if (scheduled.fluid_ordering &&
      !scheduled.fluid_ordering->offer(fluid_ticks::tick_name(lava, fluid.source), *at, clock, delay, order, already))
    scheduled.fluid_ordering.reset();
}

}  // namespace loam
