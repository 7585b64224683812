/*
 * Drains the due block ticks of one call: it returns earlier deferred ticks to their queues when
 * conditions have changed, collects the due list, runs each tick through its kind's handler and
 * stores what was deferred. The list comes from a saved ordering whose entries are checked against
 * the queues, or else from merging the queues by key. The due ticks leave the queues before the
 * first one runs, so a tick scheduled by a handler waits for a later call. The ordering and the
 * queues must describe the same ticks, and the ordering is dropped when they differ.
 */
#include "session/game/tick/block_tick_runner.h"

#include <limits>
#include <optional>
#include <set>
#include <tuple>

#include "core/error.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/game/tick/sculk_phase.h"
#include "session/game/tick/staged_cascades.h"
#include "session/game/world/tick_scheduling.h"

namespace loam {
namespace {

using block_tick_runner::Deferrals;

// The queues store three payload shapes. The common shape leaves a field the queue lacks at zero
// or empty, so a payload can go there and back without loss.
BlockTickPayload to_common(const VariantTickPayload& p) { return {p.position, p.variant, {}}; }
BlockTickPayload to_common(const NamedTickPayload& p) { return {p.position, 0, p.id}; }
BlockTickPayload to_common(const IVec3& p) { return {p, 0, {}}; }

void from_common(const BlockTickPayload& c, VariantTickPayload& p) { p = {c.position, c.variant}; }
// The braces follow the type's own field order, which has the id first here.
void from_common(const BlockTickPayload& c, NamedTickPayload& p) { p = {c.id, c.position}; }
void from_common(const BlockTickPayload& c, IVec3& p) { p = c.position; }

template <typename Payload>
Payload queue_payload(const BlockTickPayload& c) {
  // The payload type of the queue picks the `from_common` overload.
  Payload p{};
  from_common(c, p);
  return p;
}

// Calls `f` with the queue of the kind.
template <typename F>
decltype(auto) with_queue(TickQueues& q, BlockTickKind kind, F&& f) {
  // `f` is compiled for each queue type and must return the same type for all of them, which is
  // why callers that may return nothing spell out their return type.
  switch (kind) {
    case BlockTickKind::Air: return f(q.air);
    case BlockTickKind::FallingBlock: return f(q.falling_block);
    case BlockTickKind::Button: return f(q.button);
    case BlockTickKind::FarmlandOrPath: return f(q.farmland_path);
    case BlockTickKind::RedstoneLamp: return f(q.redstone_lamp);
    case BlockTickKind::FrostedIce: return f(q.frosted_ice);
    case BlockTickKind::WaterOrBubbleColumn: return f(q.water_column);
    case BlockTickKind::SculkSensor: return f(q.sculk_sensor);
    case BlockTickKind::Leaves: return f(q.leaves);
  }
  fatal("internal error: entered unreachable code: all block tick kinds are handled");
}

bool matches(BlockTickKind kind, const BlockTickPayload& queued, const BlockTickPayload& drained) {
  return tick_payload_matches(DueTickPayload{kind, queued.position, queued.variant, queued.id},
                              DueTickPayload{kind, drained.position, drained.variant, drained.id});
}

bool nothing_due(TickQueues& q, TickClock now) {
  for (const BlockTickKind kind : block_tick_runner::kCandidateOrder) {
    // The first entry is enough, as a queue is sorted by key and the due time leads the key.
    const bool due =
        with_queue(q, kind, [&](auto& queue) { return !queue.queue.empty() && queue.queue.begin()->first.due <= now; });
    if (due) return false;
  }
  return true;
}

// The due list in the ordering's run order, or none when the ordering no longer agrees with the queues
// (it is dropped then).
std::optional<std::vector<DueTick>> mirror_path(LoadedGame& game, TickOrdering& ordering, TickClock now) {
  // The ordering counts time from its own base. With a base of 1000 and `now` at 50 it collects up
  // to 1050, and its entry due at 1040 stands for a queue key due at 40.
  const TickClock t = now + static_cast<TickClock>(ordering.base);
  if (t > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  const std::vector<ScheduledTick> drained =
      ordering.store.collect_due(static_cast<std::int64_t>(t), kBlockTicksPerCall, *game.world.world);
  std::vector<DueTick> due;
  due.reserve(drained.size());
  // Keys already matched. Two drained ticks with equal due time, priority, order and payload must
  // find two different queue entries.
  std::set<std::pair<BlockTickKind, TickKey>> taken;
  TickQueues& q = game.scheduled.queues;
  // This pass only looks. The queues stay whole until each drained tick has been matched, so
  // giving up at any point leaves the merge path everything it needs.
  for (const ScheduledTick& tick : drained) {
    const std::optional<TickKindMatch> match = classify_tick_block(tick.id);
    if (!match) return std::nullopt;
    const BlockTickKind kind = match->kind;
    const BlockTickPayload payload{IVec3{tick.x, tick.y, tick.z}, match->variant, match->id};
    std::int64_t tick_due = 0;
    if (__builtin_sub_overflow(tick.due, ordering.base, &tick_due) || tick_due > now) return std::nullopt;
    const std::optional<TickKey> key = with_queue(q, kind, [&](auto& queue) -> std::optional<TickKey> {
      // The search starts at the lowest key with this due time, priority and order, then walks the
      // keys that differ only in their last part until one has the same payload.
      for (auto it = queue.queue.lower_bound(TickKey{tick_due, tick.priority, tick.order, 0});
           it != queue.queue.end() && it->first.due == tick_due && it->first.priority == tick.priority &&
           it->first.order == tick.order;
           ++it) {
        if (matches(kind, to_common(it->second), payload) && !taken.contains({kind, it->first})) return it->first;
      }
      return std::nullopt;
    });
    if (!key || !block_tick_kinds::runnable(BlockReads(game), payload.position)) return std::nullopt;
    taken.insert({kind, *key});
    due.push_back(DueTick{*key, kind, payload});
  }
  // Now that all have matched, the ticks are taken out of the queues, and their payloads come from
  // the queues' own entries.
  for (DueTick& d : due) {
    with_queue(q, d.kind, [&](auto& queue) {
      const auto it = queue.queue.find(d.key);
      if (it == queue.queue.end()) fatal("no entry found for key");
      d.payload = to_common(it->second);
      // The payload is erased from `payloads` before its queue entry goes, because `it->second` is
      // gone after that.
      queue.payloads.erase(it->second);
      queue.queue.erase(it);
    });
  }
  return due;
}

// Takes ticks in key order across the queues, by comparing the first key of each and removing the
// smallest. On equal keys the kind that comes first in `kCandidateOrder` wins, since a later one
// must be strictly smaller.
std::vector<DueTick> merge_path(LoadedGame& game, TickClock now) {
  TickQueues& q = game.scheduled.queues;
  std::vector<DueTick> due;
  std::size_t taken = 0;
  while (taken < kBlockTicksPerCall) {
    std::optional<std::pair<TickKey, BlockTickKind>> best;
    for (const BlockTickKind kind : block_tick_runner::kCandidateOrder) {
      const std::optional<TickKey> first = with_queue(q, kind, [](auto& queue) -> std::optional<TickKey> {
        if (queue.queue.empty()) return std::nullopt;
        return queue.queue.begin()->first;
      });
      if (first && (!best || *first < best->first)) best = std::pair{*first, kind};
    }
    // The smallest key is not due yet, so no other can be.
    if (!best || now < best->first.due) break;
    DueTick tick{best->first, best->second, {}};
    with_queue(q, best->second, [&](auto& queue) {
      const auto it = queue.queue.find(tick.key);
      if (it == queue.queue.end()) fatal("no entry found for key");
      tick.payload = to_common(it->second);
      // A tick that cannot run now still goes on the list but does not use up the limit. Its entry
      // in `payloads` is left alone, where a deferral would put it again anyway.
      if (block_tick_kinds::runnable(BlockReads(game), tick.payload.position)) {
        queue.payloads.erase(it->second);
        ++taken;
      }
      queue.queue.erase(it);
    });
    due.push_back(std::move(tick));
  }
  return due;
}

}  // namespace

namespace block_tick_runner {

TickOutcome run_due_tick(DueTickContext& context, const DueTick& tick) {
  switch (tick.kind) {
    case BlockTickKind::Air: return block_tick_kinds::run_air(context, tick);
    case BlockTickKind::FallingBlock: return block_tick_kinds::run_falling_block(context, tick);
    case BlockTickKind::Button: return block_tick_kinds::run_button(context, tick);
    case BlockTickKind::FarmlandOrPath: return block_tick_kinds::run_farmland_or_path(context, tick);
    case BlockTickKind::RedstoneLamp: return block_tick_kinds::run_redstone_lamp(context, tick);
    case BlockTickKind::FrostedIce: return staged_cascades::run_frosted_ice(context, tick);
    case BlockTickKind::WaterOrBubbleColumn: return staged_cascades::run_water_column(context, tick);
    case BlockTickKind::SculkSensor: return sculk_phase::run(context, tick);
    case BlockTickKind::Leaves: return block_tick_kinds::run_leaves(context, tick);
  }
  fatal("internal error: entered unreachable code: all block tick kinds are handled");
}

}  // namespace block_tick_runner

void block_tick_runner::run_block_ticks(LoadedGame& game) {
  // Read before any tick runs and saved as the marker at the end, so if this call's own changes
  // raise the epoch, the deferred ticks get another try in the next call.
  const std::uint64_t epoch = game.world.change_epoch;
  // Frosted ice is also retried when the number of pending block light entries changes or when sky
  // light starts or stops being pending, even if the epoch is the same.
  const std::tuple<std::uint64_t, std::size_t, bool> ice_marker{epoch, game.changes.pending_block_light.size(),
                                                                !game.changes.sky_light_pending()};
  TickQueues& q = game.scheduled.queues;
  for (std::size_t k = 0; k < kBlockTickKinds; ++k) {
    const BlockTickKind kind = static_cast<BlockTickKind>(k);
    const bool stale = kind == BlockTickKind::FrostedIce ? game.phases.frosted_ice_marker != ice_marker
                                                         : game.phases.retry_markers[k] != epoch;
    // While its marker is unchanged, a kind's deferred ticks stay in `put_back` and are not tried.
    if (!stale) continue;
    with_queue(q, kind, [](auto& queue) {
      // The ticks return under their old keys, so an overdue tick takes its place ahead of those
      // due later. On an equal key the returned payload replaces the queued one.
      for (auto& [key, payload] : queue.put_back) queue.queue.insert_or_assign(key, std::move(payload));
      queue.put_back.clear();
    });
  }

  const TickClock now = frame_driver::tick_clock(game.driver);
  std::vector<DueTick> due;
  // The ordering is moved out first and given back only on success, so one that `mirror_path` has
  // given up on halfway is never used again.
  std::optional<TickOrdering> ordering = std::exchange(game.scheduled.block_ordering, std::nullopt);
  bool merge = !ordering;
  // With nothing due, the ordering is kept without being asked, and the due list stays empty.
  if (ordering && nothing_due(q, now)) {
    game.scheduled.block_ordering = std::move(ordering);
  } else if (ordering) {
    if (std::optional<std::vector<DueTick>> mirrored = mirror_path(game, *ordering, now)) {
      due = std::move(*mirrored);
      game.scheduled.block_ordering = std::move(ordering);
    } else {
      merge = true;
    }
  }
  if (merge) due = merge_path(game, now);

  Deferrals deferred;
  DueTickContext context(game);
  for (DueTick& tick : due) {
    if (block_tick_runner::run_due_tick(context, tick) != TickOutcome::Deferred) continue;
    with_queue(q, tick.kind, [&](auto& queue) {
      using Payload = typename std::decay_t<decltype(queue.queue)>::mapped_type;
      // The payload is listed again before the next tick runs, so later handlers in this call
      // already find it there.
      queue.payloads.insert(queue_payload<Payload>(tick.payload));
    });
    deferred[static_cast<std::size_t>(tick.kind)].emplace_back(tick.key, std::move(tick.payload));
  }
  // Starts at 1, so deferrals of kind number 0 keep the ordering. For the others it is dropped,
  // since those ticks will go back into the queues without passing through its store.
  for (std::size_t k = 1; k < kBlockTickKinds; ++k) {
    if (!deferred[k].empty()) game.scheduled.block_ordering.reset();
  }
  for (std::size_t k = 0; k < kBlockTickKinds; ++k) {
    with_queue(q, static_cast<BlockTickKind>(k), [&](auto& queue) {
      using Payload = typename std::decay_t<decltype(queue.queue)>::mapped_type;
      std::vector<std::pair<TickKey, Payload>> list;
      list.reserve(deferred[k].size());
      for (const auto& [key, payload] : deferred[k]) list.emplace_back(key, queue_payload<Payload>(payload));
      merge_deferred_ticks(list, queue.put_back);
    });
    // Each kind gets the new marker, even if it deferred nothing.
    game.phases.retry_markers[k] = epoch;
  }
  game.phases.frosted_ice_marker = ice_marker;
}

}  // namespace loam
