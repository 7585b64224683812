/*
 * Keeps each chunk's scheduled ticks in a min-heap and drains those that are due across many
 * chunks in one merged run order. Saved ticks are first checked and parked as pending, and enter
 * the heap only when their chunk is activated, since their due times depend on the activation
 * time. A key set beside the heap refuses a second tick for the same position and id. The store
 * pairs these containers with an index of head due times, so code that changes a container's head
 * must also tell the index.
 */
#include "session/residency/chunk_ticks.h"

#include <limits>
#include <utility>

#include "resources/resource_id.h"

namespace loam {
namespace {

// A malformed id returns its parse error from here. Both loading and adding go through this form,
// so two spellings of one id give the same key.
Result<std::string> canonical_id(std::string_view text) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(text));
  return id.to_string();
}

bool priority_valid(std::int32_t p) { return p >= kMinTickPriority && p <= kMaxTickPriority; }

// Sift-up and sift-down of a min-heap under `before`: a swap only when strictly before, the right
// child only when strictly before the left.
template <typename T, typename Before>
void sift_up(std::vector<T>& heap, std::size_t i, Before before) {
  while (i > 0) {
    const std::size_t parent = (i - 1) / 2;
    if (!before(heap[i], heap[parent])) break;
    std::swap(heap[i], heap[parent]);
    i = parent;
  }
}

template <typename T, typename Before>
void sift_down(std::vector<T>& heap, std::size_t i, Before before) {
  const std::size_t n = heap.size();
  for (;;) {
    const std::size_t left = 2 * i + 1;
    if (left >= n) break;
    const std::size_t right = left + 1;
    // The bound is tested first, because the last parent may have a left child only.
    const std::size_t child = right < n && before(heap[right], heap[left]) ? right : left;
    if (!before(heap[child], heap[i])) break;
    std::swap(heap[i], heap[child]);
    i = child;
  }
}

template <typename T, typename Before>
std::optional<T> heap_pop(std::vector<T>& heap, Before before) {
  if (heap.empty()) return std::nullopt;
  T top = std::move(heap.front());
  // With one element, front and back are the same object, so the guard avoids moving a tick onto
  // itself.
  if (heap.size() > 1) heap.front() = std::move(heap.back());
  heap.pop_back();
  if (!heap.empty()) sift_down(heap, 0, before);
  return top;
}

// A copy of the three ordering fields, taken because a pointer from head() may dangle or show
// another tick once the heap changes.
struct HeadMark {
  std::int64_t due, order;
  std::int32_t priority;
  friend bool operator==(const HeadMark&, const HeadMark&) = default;
};

// Gives none while the heap is empty, even if saved ticks are still pending.
std::optional<HeadMark> mark_of(const ChunkTicks& c) {
  if (const ScheduledTick* h = c.head()) return HeadMark{h->due, h->order, h->priority};
  return std::nullopt;
}

}  // namespace

Result<ChunkTicks> ChunkTicks::load(std::int32_t chunk_x, std::int32_t chunk_z, std::span<const SavedTick> saved) {
  if (saved.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return fail("too many pending ticks");
  ChunkTicks out;
  out.chunk_ = ChunkPos{chunk_x, chunk_z};
  std::vector<SavedTick> pending;
  pending.reserve(saved.size());
  for (const SavedTick& tick : saved) {
    SavedTick entry = tick;
    entry.id = LOAM_TRY(canonical_id(tick.id));
    // The shift rounds down for negative blocks: x = -1 gives chunk -1, where dividing by 16 would
    // give 0.
    if ((entry.x >> 4) != chunk_x || (entry.z >> 4) != chunk_z) return fail("tick is outside its chunk");
    if (!priority_valid(entry.priority)) return fail("invalid tick priority");
    // Keys are claimed at load, so add() already refuses a matching tick while the saved ones wait
    // to be unpacked.
    out.keys_.emplace(entry.x, entry.y, entry.z, entry.id);
    pending.push_back(std::move(entry));
  }
  out.pending_ = std::move(pending);
  return out;
}

void ChunkTicks::unpack_saved(std::int64_t activation) {
  if (!pending_) return;
  std::vector<SavedTick> saved = std::move(*pending_);
  // Clearing the list makes a second call do nothing, so saved ticks enter the heap once.
  pending_.reset();
  const auto n = static_cast<std::int64_t>(saved.size());
  for (std::int64_t k = 0; k < n; ++k) {
    SavedTick& s = saved[static_cast<std::size_t>(k)];
    // Saturating: a delay past the end of time leaves the tick far off rather than wrapping to due now.
    std::int64_t due = 0;
    if (__builtin_add_overflow(activation, static_cast<std::int64_t>(s.delay), &due))
      due = s.delay > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    // Three saved ticks get orders -3, -2 and -1, so at equal due time and priority they run
    // before ticks whose order is 0 or more. Their keys were recorded by load().
    push(ScheduledTick{std::move(s.id), due, k - n, s.x, s.y, s.z, s.priority});
  }
}

// Leaves the key set alone; callers must have recorded the key already.
void ChunkTicks::push(ScheduledTick tick) {
  heap_.push_back(std::move(tick));
  sift_up(heap_, heap_.size() - 1, tick_before);
}

std::optional<ScheduledTick> ChunkTicks::pop() {
  std::optional<ScheduledTick> top = heap_pop(heap_, tick_before);
  // Releasing the key lets the same id be scheduled at that position again, for instance while the
  // popped tick is being run.
  if (top) keys_.erase(Key{top->x, top->y, top->z, top->id});
  return top;
}

Result<bool> ChunkTicks::add(ScheduledTick tick) {
  if ((tick.x >> 4) != chunk_.x || (tick.z >> 4) != chunk_.z) return fail("tick is outside its chunk");
  if (!priority_valid(tick.priority)) return fail("invalid tick priority");
  tick.id = LOAM_TRY(canonical_id(tick.id));
  // The key must use the canonical id set just above. A duplicate returns here with the heap
  // untouched.
  if (!keys_.emplace(tick.x, tick.y, tick.z, tick.id).second) return false;
  push(std::move(tick));
  return true;
}

// Works on a copy, so the container keeps its heap, its keys and its pending list.
std::vector<ScheduledTick> ChunkTicks::sorted_ticks(std::int64_t activation) const {
  ChunkTicks copy = *this;
  copy.unpack_saved(activation);
  std::vector<ScheduledTick> out;
  out.reserve(copy.heap_.size());
  while (std::optional<ScheduledTick> tick = heap_pop(copy.heap_, tick_before)) out.push_back(std::move(*tick));
  return out;
}

bool ticks_equal(std::span<const ScheduledTick> a, std::span<const ScheduledTick> b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

Result<std::optional<ChunkTicks>> TickStore::register_container(std::int32_t chunk_x, std::int32_t chunk_z,
                                                                ChunkTicks container) {
  if (container.chunk() != ChunkPos{chunk_x, chunk_z}) return fail("tick container belongs to another chunk");
  // A container fresh from load() has no head yet, so it enters the index only through activate().
  if (const ScheduledTick* head = container.head()) index.insert(chunk_x, chunk_z, head->due);
  std::optional<ChunkTicks> previous;
  const ChunkPos pos{chunk_x, chunk_z};
  if (auto it = containers.find(pos); it != containers.end()) {
    previous = std::move(it->second);
    it->second = std::move(container);
  } else {
    containers.emplace(pos, std::move(container));
  }
  return previous;
}

Result<void> TickStore::activate(std::int32_t chunk_x, std::int32_t chunk_z, std::int64_t activation) {
  const auto it = containers.find(ChunkPos{chunk_x, chunk_z});
  if (it == containers.end()) return fail("tick container is not registered");
  const std::optional<HeadMark> before = mark_of(it->second);
  it->second.unpack_saved(activation);
  const std::optional<HeadMark> after = mark_of(it->second);
  // Only a changed head is indexed. Activating again, or with nothing pending, leaves the head as
  // it was and inserts nothing.
  if (after && after != before) index.insert(chunk_x, chunk_z, after->due);
  return {};
}

Result<AddOutcome> TickStore::add_to_container(ScheduledTick tick) {
  return chunk_ticks::add_tick(*this, std::move(tick));
}

namespace chunk_ticks {

// An unregistered chunk is an ordinary outcome, while a bad priority or id is an error.
Result<AddOutcome> add_tick(TickStore& store, ScheduledTick tick) {
  const ChunkPos pos{tick.x >> 4, tick.z >> 4};
  const auto it = store.containers.find(pos);
  if (it == store.containers.end()) return AddOutcome::NoContainer;
  const std::optional<HeadMark> before = mark_of(it->second);
  const bool added = LOAM_TRY(it->second.add(std::move(tick)));
  if (!added) return AddOutcome::AlreadyPending;
  const std::optional<HeadMark> after = mark_of(it->second);
  if (!after) fatal("added tick has a head");
  // A tick that lands behind the current head needs no index entry, as the chunk's next due time
  // is unchanged.
  if (after != before) store.index.insert(pos.x, pos.z, after->due);
  return AddOutcome::Added;
}

}  // namespace chunk_ticks

// Merges the chunks' heaps through a heap of chunks, stopping at `limit`. Between chunks due time
// is ignored: at now = 100, a head due at 100 with priority -1 runs before another chunk's head
// due at 90 with priority 0. The index is not touched; the caller applies `head_updates`.
DrainResult TickStore::drain_due(std::span<const ChunkPos> chunks, std::int64_t now, std::size_t limit) {
  // The chunk heap holds each chunk with its container: nothing is registered or dropped while
  // draining, so the map's nodes stay put and comparisons need no lookups.
  struct Entry {
    ChunkPos pos;
    ChunkTicks* ticks;
  };
  // Every head on the chunk heap is due, so chunks compare by head priority, then head order.
  const auto head_before = [](const ScheduledTick& a, const ScheduledTick& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    return a.order < b.order;
  };
  const auto chunk_before = [&](const Entry& a, const Entry& b) {
    return head_before(*a.ticks->head(), *b.ticks->head());
  };

  DrainResult out;
  std::vector<Entry> heap;
  for (ChunkPos pos : chunks) {
    const auto it = containers.find(pos);
    if (it == containers.end()) fatal("drained chunk has a registered tick container");
    ChunkTicks& c = it->second;
    if (c.head() && c.head()->due <= now) {
      heap.push_back({pos, &c});
      sift_up(heap, heap.size() - 1, chunk_before);
    }
  }
  while (out.ticks.size() < limit && !heap.empty()) {
    // The chunk leaves the heap before its ticks are popped, because the comparison reads live
    // heads and changing one in place would break the heap order.
    const Entry entry = *heap_pop(heap, chunk_before);
    const bool others = !heap.empty();
    ChunkTicks& c = *entry.ticks;
    out.ticks.push_back(*c.pop());
    while (out.ticks.size() < limit) {
      const ScheduledTick* head = c.head();
      if (!head || head->due > now) break;
      // Stays with this chunk until another head is strictly before its next one. With equal
      // priorities, orders 5 and 9 here and 7 elsewhere come out as 5, 7, 9.
      if (others && head_before(*heap.front().ticks->head(), *head)) break;
      out.ticks.push_back(*c.pop());
    }
    if (c.empty()) continue;
    // Goes back for another turn only if its head is due and there is room; otherwise its head is
    // reported for the index.
    if (out.ticks.size() < limit && c.head()->due <= now) {
      heap.push_back(entry);
      sift_up(heap, heap.size() - 1, chunk_before);
    } else {
      out.head_updates.emplace_back(entry.pos, c.head()->due);
    }
  }
  // Chunks still waiting when the limit was hit keep their due heads, which must be reported or
  // their ticks would be lost to the index.
  for (const Entry& entry : heap) out.head_updates.emplace_back(entry.pos, entry.ticks->head()->due);
  return out;
}

std::vector<ScheduledTick> TickStore::collect_due(std::int64_t now, std::size_t limit, const LoadedWorld& world) {
  const std::vector<ChunkPos> due = index.take_due_chunks(now, containers, world);
  DrainResult drained = drain_due(due, now, limit);
  for (const auto& [pos, head_due] : drained.head_updates) index.insert(pos.x, pos.z, head_due);
  // The explicit move is needed because a member of a local is not moved implicitly on return.
  return std::move(drained.ticks);
}

}  // namespace loam
