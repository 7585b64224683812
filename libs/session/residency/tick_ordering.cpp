/*
 * Turns saved ticks and ticks scheduled in play into absolute due times, and brings containers
 * into the store from saved lists or from the parked map. Sums are taken in 128 bits and refused
 * when they do not fit 64. Loading refuses a parked chunk and unparking refuses a chunk already in
 * the store, so neither leaves a chunk in both places. A false result can come after the store has
 * changed, and nothing is rolled back.
 */
#include "session/residency/tick_ordering.h"

#include <array>
#include <limits>
#include <utility>

namespace loam {

bool TickOrdering::load_chunk(std::int32_t chunk_x, std::int32_t chunk_z, TickClock clock,
                              std::span<const SavedTick> saved) {
  const ChunkPos pos{chunk_x, chunk_z};
  if (parked.contains(pos)) return false;
  const TickClock wide = static_cast<TickClock>(base) + clock;
  if (wide > std::numeric_limits<std::int64_t>::max() || wide < std::numeric_limits<std::int64_t>::min()) return false;
  const auto activation = static_cast<std::int64_t>(wide);
  // Due times are tested before the store is touched. With base 100 and clock 20 the activation is
  // 120, and a delay of 5 falls due at 125.
  for (const SavedTick& tick : saved) {
    std::int64_t due = 0;
    if (__builtin_add_overflow(activation, static_cast<std::int64_t>(tick.delay), &due)) return false;
  }
  Result<ChunkTicks> loaded = ChunkTicks::load(chunk_x, chunk_z, saved);
  if (!loaded) return false;
  // A container already in the store is kept if its ticks equal the saved ones, both resolved at
  // the same activation time; a difference fails the load.
  if (const auto it = store.containers.find(pos); it != store.containers.end()) {
    const std::vector<ScheduledTick> existing = it->second.sorted_ticks(activation);
    const std::vector<ScheduledTick> fresh = loaded->sorted_ticks(activation);
    if (existing.size() != fresh.size() || !ticks_equal(existing, fresh)) return false;
    return store.activate(chunk_x, chunk_z, activation).has_value();
  }
  Result<std::optional<ChunkTicks>> registered = store.register_container(chunk_x, chunk_z, std::move(*loaded));
  if (!registered || registered->has_value()) return false;
  return store.activate(chunk_x, chunk_z, activation).has_value();
}

bool TickOrdering::offer(std::string id, const IVec3& position, TickClock clock, std::int32_t delay, std::int64_t order,
                         bool already_pending) {
  const TickClock due = static_cast<TickClock>(base) + clock + delay;
  if (due > std::numeric_limits<std::int64_t>::max() || due < std::numeric_limits<std::int64_t>::min()) return false;
  const Result<AddOutcome> outcome = chunk_ticks::add_tick(
      store,
      ScheduledTick{std::move(id), static_cast<std::int64_t>(due), order, position.x, position.y, position.z, 0});
  // AlreadyPending is a success only when the caller expected it, so a disagreement between store
  // and queue is reported either way.
  return outcome && *outcome == (already_pending ? AddOutcome::AlreadyPending : AddOutcome::Added);
}

bool TickOrdering::unpark_chunk(std::int32_t chunk_x, std::int32_t chunk_z) {
  const ChunkPos pos{chunk_x, chunk_z};
  // Tested before the extraction, so that a refusal here leaves the parked container in place.
  if (store.containers.contains(pos)) return false;
  auto node = parked.extract(pos);
  if (node.empty()) return false;
  Result<std::optional<ChunkTicks>> registered = store.register_container(chunk_x, chunk_z, std::move(node.mapped()));
  return registered && !registered->has_value();
}

namespace tick_ordering {

bool is_fluid_name(std::string_view id) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "water",           "lava",           "flowing_water",           "flowing_lava",
      "voxelmoor:water", "voxelmoor:lava", "voxelmoor:flowing_water", "voxelmoor:flowing_lava"};
  for (std::string_view name : kNames) {
    if (id == name) return true;
  }
  return false;
}

}  // namespace tick_ordering
}  // namespace loam
