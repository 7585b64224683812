#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "session/residency/tick_index.h"
#include "world/loaded.h"

namespace loam {

// One pending tick: ticks run by due time, then priority, then sub-tick order.
struct ScheduledTick {
  std::string id;  // canonical "namespace:path"
  std::int64_t due = 0;
  std::int64_t order = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t priority = 0;  // -3 to 3

  friend bool operator==(const ScheduledTick&, const ScheduledTick&) = default;
};

// Whether `a` runs strictly before `b`.
inline bool tick_before(const ScheduledTick& a, const ScheduledTick& b) {
  if (a.due != b.due) return a.due < b.due;
  if (a.priority != b.priority) return a.priority < b.priority;
  return a.order < b.order;
}

// One entry of a chunk's saved tick list, as the chunk decoder gives it.
using SavedTick = TickRecord;

inline constexpr std::int32_t kMinTickPriority = -3;
inline constexpr std::int32_t kMaxTickPriority = 3;

// The pending ticks of one chunk: a binary min-heap under the tick order, the saved ticks not yet
// unpacked, and one key per pending position and id so a block is never scheduled twice.
class ChunkTicks {
 public:
  using Key = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::string>;

  static Result<ChunkTicks> load(std::int32_t chunk_x, std::int32_t chunk_z, std::span<const SavedTick> saved);

  // The pending saved ticks become heap entries due `activation` + their delay, ordered -n to -1 in
  // saved order.
  void unpack_saved(std::int64_t activation);
  void push(ScheduledTick tick);
  std::optional<ScheduledTick> pop();
  // True when added, false when its key is pending already.
  Result<bool> add(ScheduledTick tick);
  // Every tick of a copy, the pending ones unpacked at `activation`, in tick order.
  std::vector<ScheduledTick> sorted_ticks(std::int64_t activation) const;

  const ScheduledTick* head() const { return heap_.empty() ? nullptr : &heap_.front(); }
  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }
  ChunkPos chunk() const { return chunk_; }
  const std::optional<std::vector<SavedTick>>& pending() const { return pending_; }
  const std::set<Key>& keys() const { return keys_; }
  const std::vector<ScheduledTick>& heap() const { return heap_; }

 private:
  std::vector<ScheduledTick> heap_;
  std::optional<std::vector<SavedTick>> pending_;
  ChunkPos chunk_;
  std::set<Key> keys_;
};

// Same length assumed: every tick equal to its counterpart.
bool ticks_equal(std::span<const ScheduledTick> a, std::span<const ScheduledTick> b);

// What became of a tick offered to a store.
enum class AddOutcome : std::uint8_t { Added, AlreadyPending, NoContainer };

// The ticks taken by a drain in run order, and the chunks whose new heads go back into the index.
struct DrainResult {
  std::vector<ScheduledTick> ticks;
  std::vector<std::pair<ChunkPos, std::int64_t>> head_updates;
};

// The containers of every registered chunk with the index of their heads.
struct TickStore {
  TickIndex index;
  std::map<ChunkPos, ChunkTicks> containers;

  // The container that was registered for the chunk before, if any.
  Result<std::optional<ChunkTicks>> register_container(std::int32_t chunk_x, std::int32_t chunk_z,
                                                       ChunkTicks container);
  Result<void> activate(std::int32_t chunk_x, std::int32_t chunk_z, std::int64_t activation);
  Result<AddOutcome> add_to_container(ScheduledTick tick);
  DrainResult drain_due(std::span<const ChunkPos> chunks, std::int64_t now, std::size_t limit);
  // The due chunks from the index, drained, their new heads put back.
  std::vector<ScheduledTick> collect_due(std::int64_t now, std::size_t limit, const LoadedWorld& world);
};

namespace chunk_ticks {

Result<AddOutcome> add_tick(TickStore& store, ScheduledTick tick);

}  // namespace chunk_ticks
}  // namespace loam
