/*
 * Keeps the tick queues and the optional block and fluid orderings in ScheduledTicks in agreement.
 * At setup, install_tick_ordering builds both orderings from the saved ticks, takes a snapshot and
 * passes each to its restore function, which installs it only if its records equal those already
 * queued. The queues must therefore hold the saved ticks before that call. For a chunk that
 * arrives later, index_resident_chunk restores the queues and extends the orderings. An ordering
 * that can't take a chunk's ticks is dropped whole, block and fluid independently of each other.
 */
#include "session/game/world/tick_scheduling.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "core/checked_position.h"
#include "session/game/state/loaded_game.h"
#include "session/residency/saved_chunk_ticks.h"

namespace loam {
namespace {

// What a tick is, in the terms both the orderings and the queues can state.
struct BlockTickRecord {
  // Relative to the game time, as in the queue keys; an absolute due time has the game time
  // subtracted before it is stored here.
  TickClock due = 0;
  std::int64_t order = 0;
  std::int32_t priority = 0;
  std::string name;
  IVec3 position;
  // Compares the members in declaration order, which sorts the sets and decides their equality. A
  // member added here becomes part of what the queues and an ordering must agree on.
  friend auto operator<=>(const BlockTickRecord&, const BlockTickRecord&) = default;
};

// The fluid counterpart tells ticks apart by the lava and source flags instead of a name.
struct FluidTickRecord {
  TickClock due = 0;
  std::int64_t order = 0;
  std::int32_t priority = 0;
  IVec3 position;
  bool lava = false;
  bool source = false;
  friend auto operator<=>(const FluidTickRecord&, const FluidTickRecord&) = default;
};

// Turns a kind and variant back into a block name, so queue entries that store just a variant can
// be compared with ticks that store an id. The modulo keeps an oversized variant inside its table:
// falling block variant 4 gives 4 % 3 = 1, red sand. Buttons and leaves return the id they were
// given, because the kind alone doesn't fix their block.
std::string kind_name(BlockTickKind kind, std::uint8_t variant, const std::string& id) {
  static constexpr std::string_view kFalling[] = {"voxelmoor:sand", "voxelmoor:red_sand", "voxelmoor:gravel"};
  static constexpr std::string_view kSculk[] = {"voxelmoor:sculk_sensor", "voxelmoor:calibrated_sculk_sensor"};
  static constexpr std::string_view kColumn[] = {"voxelmoor:water", "voxelmoor:bubble_column"};
  static constexpr std::string_view kPath[] = {"voxelmoor:dirt_path", "voxelmoor:farmland"};
  static constexpr std::string_view kAir[] = {"voxelmoor:air", "voxelmoor:cave_air", "voxelmoor:void_air"};
  switch (kind) {
    case BlockTickKind::FallingBlock: return std::string(kFalling[variant % 3]);
    case BlockTickKind::Button:
    case BlockTickKind::Leaves: return id;
    case BlockTickKind::RedstoneLamp: return "voxelmoor:redstone_lamp";
    case BlockTickKind::FrostedIce: return "voxelmoor:frosted_ice";
    case BlockTickKind::SculkSensor: return std::string(kSculk[variant % 2]);
    case BlockTickKind::WaterOrBubbleColumn: return std::string(kColumn[variant % 2]);
    case BlockTickKind::FarmlandOrPath: return std::string(kPath[variant % 2]);
    case BlockTickKind::Air: return std::string(kAir[variant % 3]);
  }
  return id;
}

// Some queues hold a bare position as payload and others a struct with a position member; the
// compile-time branch covers both. The name callback gets the whole payload, since the name may
// depend on its variant or id.
template <typename Payload, typename Name>
void collect(std::set<BlockTickRecord>& out, const TickQueue<Payload>& queue, Name name) {
  for (const auto& [key, payload] : queue.queue) {
    if constexpr (std::is_same_v<Payload, IVec3>) {
      out.insert({key.due, key.order, key.priority, name(payload), payload});
    } else {
      out.insert({key.due, key.order, key.priority, name(payload), payload.position});
    }
  }
}

// Gathers the block queues for comparison with an ordering. The queues here have to cover the
// kinds that classify_tick_block can return: a kind left out would appear on the expected side
// only and make restore_block_ticks fail. The fixed names must likewise match those from
// kind_name.
std::set<BlockTickRecord> queued_block_records(const TickQueues& q) {
  std::set<BlockTickRecord> out;
  const auto variant_name = [](BlockTickKind kind) {
    return [kind](const VariantTickPayload& p) { return kind_name(kind, p.variant, {}); };
  };
  const auto named = [](const NamedTickPayload& p) { return p.id; };
  collect(out, q.falling_block, variant_name(BlockTickKind::FallingBlock));
  collect(out, q.button, named);
  collect(out, q.redstone_lamp, [](const IVec3&) { return std::string("voxelmoor:redstone_lamp"); });
  collect(out, q.frosted_ice, [](const IVec3&) { return std::string("voxelmoor:frosted_ice"); });
  collect(out, q.sculk_sensor, variant_name(BlockTickKind::SculkSensor));
  collect(out, q.water_column, variant_name(BlockTickKind::WaterOrBubbleColumn));
  collect(out, q.farmland_path, variant_name(BlockTickKind::FarmlandOrPath));
  collect(out, q.leaves, named);
  collect(out, q.air, variant_name(BlockTickKind::Air));
  return out;
}

// One unrecognised id makes the whole list unusable for the block ordering; an empty list passes.
bool every_block_id_tracked(std::span<const TickRecord> list) {
  return std::ranges::all_of(list, [](const TickRecord& t) { return classify_tick_block(t.id).has_value(); });
}

bool every_fluid_id_known(std::span<const TickRecord> list) {
  return std::ranges::all_of(list, [](const TickRecord& t) { return tick_ordering::is_fluid_name(t.id); });
}

// The span points into the map's own vector, so it is valid only while that entry stays unchanged.
// A chunk without saved ticks gives an empty span.
std::span<const TickRecord> saved_list(const std::map<ChunkPos, std::vector<TickRecord>>& lists, ChunkPos pos) {
  const auto it = lists.find(pos);
  return it == lists.end() ? std::span<const TickRecord>{} : std::span<const TickRecord>(it->second);
}

// Returns a copy, which stays usable after the store has been moved away. A dropped ordering and a
// chunk without a container both give an empty list.
std::vector<ScheduledTick> sorted_of(const std::optional<TickOrdering>& ordering, ChunkPos pos) {
  if (!ordering) return {};
  const auto it = ordering->store.containers.find(pos);
  return it == ordering->store.containers.end() ? std::vector<ScheduledTick>{} : it->second.sorted_ticks(0);
}

// The checks both verifications share before they compare.
Result<void> check_snapshot(const DriverState& driver, const LoadedWorld& world, const TickSnapshot& snapshot,
                            const std::optional<TickOrdering>& ordering, std::string_view family) {
  // An ordering is checked against queues that haven't run yet; once simulation has begun they may
  // have moved on from the saved ticks.
  if (restore::simulation_begun(driver))
    return fail(fmt::format("generated {} ordering must be installed before simulation begins", family));
  if (ordering) return fail(fmt::format("{} tick ordering is already installed", family));
  const auto& chunks = world.chunks;
  // The sizes are compared first because the loop advances both iterators together and tests only
  // the snapshot's end. With unequal sizes it doesn't run at all, so b can't pass the end of the
  // world's chunks.
  bool same = snapshot.game_time == driver.game_time && snapshot.chunks.size() == chunks.size();
  auto b = chunks.begin();
  for (auto a = snapshot.chunks.begin(); same && a != snapshot.chunks.end(); ++a, ++b) same = a->first == b->first;
  if (!same) return fail(fmt::format("generated {} ordering belongs to a different session", family));
  return {};
}

Result<const std::vector<ScheduledTick>*> checked_container(const TickStore& store, ChunkPos pos,
                                                            const std::vector<ScheduledTick>& expected,
                                                            std::string_view family) {
  const auto it = store.containers.find(pos);
  if (it == store.containers.end()) return fail(fmt::format("generated {} container is missing", family));
  // Sorts with the same argument as sorted_of, so a store that matches its snapshot yields the
  // same sequence.
  const std::vector<ScheduledTick> sorted = it->second.sorted_ticks(0);
  if (sorted.size() != expected.size() || !ticks_equal(sorted, expected))
    return fail(fmt::format("generated {} container differs from the activated snapshot", family));
  // Points at the caller's snapshot list, not at the local copy that ends here, so the result is
  // valid as long as the snapshot is.
  return &expected;
}

}  // namespace

void tick_scheduling::index_resident_chunk(const DriverState& driver, ScheduledTicks& scheduled, TickState& ticks,
                                           std::vector<std::string>& diagnostics, std::int32_t chunk_x,
                                           std::int32_t chunk_z, std::span<const TickRecord> fluid_ticks,
                                           std::span<const TickRecord> block_ticks) {
  // Both orderings are taken out before the queues are restored, so the restore calls find none
  // installed. They go back in the last two lines; a return added in between would lose them.
  std::optional<TickOrdering> block = std::exchange(scheduled.block_ordering, std::nullopt);
  std::optional<TickOrdering> fluid = std::exchange(scheduled.fluid_ordering, std::nullopt);
  const TickRestore tick_restore{scheduled, ticks.restored_tick_chunks, frame_driver::tick_clock(driver)};
  scheduled_ticks::restore_saved_fluid_ticks(tick_restore, diagnostics, ChunkPos{chunk_x, chunk_z}, fluid_ticks);
  scheduled_ticks::restore_every_block_kind(tick_restore, block_ticks);
  const TickClock clock = frame_driver::tick_clock(driver);
  // The id test runs first, so load_chunk isn't handed an unknown fluid. If either step fails, the
  // ordering is dropped for all chunks instead of being kept without this one, while the ticks
  // already restored to the queues stay there. ordering_installed isn't cleared, so
  // install_tick_ordering won't build a replacement.
  if (fluid && (!every_fluid_id_known(fluid_ticks) || !fluid->load_chunk(chunk_x, chunk_z, clock, fluid_ticks)))
    fluid.reset();
  if (block && (!every_block_id_tracked(block_ticks) || !block->load_chunk(chunk_x, chunk_z, clock, block_ticks)))
    block.reset();
  scheduled.block_ordering = std::move(block);
  scheduled.fluid_ordering = std::move(fluid);
}

Result<std::pair<bool, bool>> tick_scheduling::install_tick_ordering(const DriverState& driver, const SetupState& setup,
                                                                     const GameWorld& world, ScheduledTicks& scheduled,
                                                                     std::span<const ChunkPos> chunks) {
  // The game time has to be restored first because both orderings and the snapshot are stamped
  // with it.
  if (restore::simulation_begun(driver) || !setup.game_time_restored)
    return fail("saved tick ordering must be initialized after game time and before simulation");
  if (scheduled.block_ordering || scheduled.fluid_ordering || scheduled.ordering_installed)
    return fail("tick ordering is already installed");
  const auto& resident = world.world->chunks;
  const std::set<ChunkPos> distinct(chunks.begin(), chunks.end());
  // Equal sizes alone would let a duplicate hide a gap: with chunks A and B resident, the list A,
  // A has the right length and only resident entries, but its distinct size is 1, not 2.
  const bool exact = chunks.size() == resident.size() && distinct.size() == chunks.size() &&
                     std::ranges::all_of(chunks, [&](const ChunkPos& c) { return resident.contains(c); });
  if (!exact) return fail("saved tick registration must contain each resident chunk exactly once");

  std::optional<TickOrdering> block = TickOrdering{TickStore{}, driver.game_time, {}};
  std::optional<TickOrdering> fluid = TickOrdering{TickStore{}, driver.game_time, {}};
  const LoadedWorld& w = *world.world;
  for (const ChunkPos& c : chunks) {
    if (block) {
      // After a reset the remaining chunks skip this branch, while the fluid ordering below
      // carries on by itself.
      const std::span<const TickRecord> list = saved_list(w.block_ticks, c);
      if (!every_block_id_tracked(list) || !block->load_chunk(c.x, c.z, 0, list)) block.reset();
    }
    if (fluid) {
      const std::span<const TickRecord> list = saved_list(w.fluid_ticks, c);
      if (!every_fluid_id_known(list) || !fluid->load_chunk(c.x, c.z, 0, list)) fluid.reset();
    }
  }
  // Has to be filled before the stores are moved into the restore calls, which compare each store
  // with these copies.
  TickSnapshot snapshot{driver.game_time, scheduled.queues.next_sub_tick, {}};
  for (const ChunkPos& c : chunks) snapshot.chunks[c] = {sorted_of(block, c), sorted_of(fluid, c)};

  bool block_installed = false;
  bool fluid_installed = false;
  // A failed restore becomes false in the returned pair and its message is discarded. The call
  // itself still succeeds, so callers must look at the pair to learn which ordering is in place.
  if (block)
    block_installed =
        tick_scheduling::restore_block_ticks(scheduled, driver, *world.world, snapshot, std::move(block->store))
            .has_value();
  if (fluid)
    fluid_installed =
        tick_scheduling::restore_fluid_ticks(scheduled, driver, *world.world, snapshot, std::move(fluid->store))
            .has_value();
  // Set even when neither ordering was installed, so a second call is refused in that case too.
  scheduled.ordering_installed = true;
  return std::pair{block_installed, fluid_installed};
}

Result<void> tick_scheduling::restore_block_ticks(ScheduledTicks& scheduled, const DriverState& driver,
                                                  const LoadedWorld& world, const TickSnapshot& snapshot,
                                                  TickStore store) {
  // LOAM_TRY returns early on an error. Everything up to the final assignment only reads the
  // scheduled state.
  LOAM_TRY(check_snapshot(driver, world, snapshot, scheduled.block_ordering, "block"));
  std::set<BlockTickRecord> expected;
  for (const auto& [pos, lists] : snapshot.chunks) {
    const std::vector<ScheduledTick>* ticks_of_chunk = LOAM_TRY(checked_container(store, pos, lists.first, "block"));
    for (const ScheduledTick& t : *ticks_of_chunk) {
      const std::optional<TickKindMatch> kind = classify_tick_block(t.id);
      if (!kind) return fail("unsupported generated block tick");
      // Brings the absolute due time to the scale of the queue keys: with game time 1000, a tick
      // due at 1005 must be queued with due 5.
      expected.insert({static_cast<TickClock>(t.due) - snapshot.game_time, t.order, t.priority,
                       kind_name(kind->kind, kind->variant, kind->id), IVec3{t.x, t.y, t.z}});
    }
  }
  // Whole sets are compared, so a tick missing from either side fails, as does one whose due time,
  // order or priority differs.
  if (expected != queued_block_records(scheduled.queues))
    return fail("session block ticks changed before ordering was installed");
  scheduled.block_ordering = TickOrdering{std::move(store), driver.game_time, {}};
  return {};
}

Result<void> tick_scheduling::restore_fluid_ticks(ScheduledTicks& scheduled, const DriverState& driver,
                                                  const LoadedWorld& world, const TickSnapshot& snapshot,
                                                  TickStore store) {
  LOAM_TRY(check_snapshot(driver, world, snapshot, scheduled.fluid_ordering, "fluid"));
  std::set<FluidTickRecord> expected;
  for (const auto& [pos, lists] : snapshot.chunks) {
    const std::vector<ScheduledTick>* ticks_of_chunk = LOAM_TRY(checked_container(store, pos, lists.second, "fluid"));
    for (const ScheduledTick& t : *ticks_of_chunk) {
      // The two zeros are placeholders: only position, lava and source are taken from the result,
      // while due time, order and priority come from the tick itself.
      const std::optional<SavedFluidTick> fluid = saved_fluid_tick_kind(TickRecord{t.id, t.x, t.y, t.z, 0, 0});
      if (!fluid) return fail("unsupported generated fluid tick");
      expected.insert({static_cast<TickClock>(t.due) - snapshot.game_time, t.order, t.priority, fluid->position,
                       fluid->lava, fluid->source});
    }
  }
  std::set<FluidTickRecord> queued;
  for (const auto& [key, p] : scheduled.queues.fluid.queue)
    queued.insert({key.due, key.order, key.priority, p.position, p.lava, p.source});
  // Parked fluid ticks sit outside the main queue, grouped by chunk, but an ordering includes
  // them. Without this loop a parked tick would look lost and the comparison would fail.
  for (const auto& [chunk, parked] : scheduled.parked_fluid_ticks)
    for (const auto& [key, p] : parked) queued.insert({key.due, key.order, key.priority, p.position, p.lava, p.source});
  if (expected != queued) return fail("session fluid ticks changed before ordering was installed");
  scheduled.fluid_ordering = TickOrdering{std::move(store), driver.game_time, {}};
  return {};
}

// Uses the same restore context as index_resident_chunk, with the clock read at the time of the
// call, but loads nothing into the block ordering itself.
void tick_scheduling::restore_redstone_lamp_ticks(const DriverState& driver, ScheduledTicks& scheduled,
                                                  TickState& ticks, std::span<const TickRecord> entries) {
  scheduled_ticks::restore_redstone_lamp_ticks(
      TickRestore{scheduled, ticks.restored_tick_chunks, frame_driver::tick_clock(driver)}, entries);
}

}  // namespace loam
