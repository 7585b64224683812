/*
 * Sorts saved and drained ticks into block and fluid kinds by identifier and rebuilds the pending
 * queues from a chunk's saved list. A restore runs over the whole list once per kind, takes the
 * entries its kind recognises, and records each both in the ordered queue and in the set of
 * pending payloads. The block kinds share one insertion counter and fluids have their own. The
 * position of a name in its list doubles as the variant byte, which ties the restores to the
 * classification and to the payload comparison.
 */
#include "session/residency/tick_queues.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>

#include "session/residency/neighbour_ticks.h"
#include "world/block_traits.h"
#include "world/button_table.h"

namespace loam {
namespace {

constexpr std::string_view kNamespace = "voxelmoor:";

std::string_view without_namespace(std::string_view id) {
  return id.starts_with(kNamespace) ? id.substr(kNamespace.size()) : id;
}

// Index of the block `id` names among `blocks`, its name given whole or without the namespace.
template <std::size_t N>
std::optional<std::uint8_t> name_index(std::string_view id, const std::array<NamedBlock, N>& blocks) {
  const NamedBlock block = block_traits::saved_named_block(id);
  if (block == NamedBlock::Other) return std::nullopt;
  for (std::size_t i = 0; i < N; ++i) {
    // Callers store this index as a variant or decode it, so the order of each name list is part
    // of the payload and cannot be changed freely.
    if (block == blocks[i]) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// The order gives the plain sensor 0 and the calibrated one 1, the same variants that
// classify_tick_block writes out by hand.
constexpr std::array<NamedBlock, 2> kSculkNames = {NamedBlock::SculkSensor, NamedBlock::CalibratedSculkSensor};

std::optional<FluidTickPayload> fluid_payload(std::string_view id, const IVec3& position) {
  static constexpr std::array<NamedBlock, 4> kNames = {NamedBlock::Water, NamedBlock::Lava, NamedBlock::FlowingWater,
                                                       NamedBlock::FlowingLava};
  const std::optional<std::uint8_t> i = name_index(id, kNames);
  if (!i) return std::nullopt;
  // Odd indexes are lava and the first two are sources: FlowingLava, at index 3, gives lava true
  // and source false.
  return FluidTickPayload{position, *i == 1 || *i == 3, *i < 2};
}

// A saved priority outside -3 to 3 moves to the nearer end, so 10 becomes 3 and -8 becomes -3.
std::int32_t clamp_priority(std::int32_t p) { return std::clamp(p, -3, 3); }

// The shift rounds down for negative coordinates too: x = -1 lies in chunk -1 and x = -17 in chunk
// -2, where a division by 16 would give 0 and -1.
ChunkPos chunk_of_tick(const TickRecord& t) { return {t.x >> 4, t.z >> 4}; }

// Queues one tick under its full key. The counter advances on each call, so two entries with the
// same due time, priority and order still get different keys and neither overwrites the other. The
// entry's delay is widened before the addition, which keeps the sum in 128 bits.
template <typename Payload>
void insert(TickQueue<Payload>& queue, std::uint64_t& counter, TickClock clock, const TickRecord& entry,
            std::int64_t order, Payload payload) {
  const TickKey key{clock + static_cast<TickClock>(entry.delay), clamp_priority(entry.priority), order, counter++};
  queue.queue.insert_or_assign(key, std::move(payload));
}

// A chunk's saved ticks come as one list and lie in that chunk, so the set of restored chunks,
// thousands of entries at an opening, is searched once for a run of ticks in one chunk rather than
// once per tick.
void note_restored(std::set<ChunkPos>& restored, ChunkPos chunk, std::optional<ChunkPos>& last) {
  if (last == chunk) return;
  restored.insert(chunk);
  last = chunk;
}

// The payload a block kind makes of a saved entry, or none when the kind does not take it.
template <typename Payload>
using Accept = std::optional<Payload> (*)(const TickRecord&);

// Restores one kind from a saved list that may hold every kind. An entry's order is its place in
// the whole list minus the list's length, so three entries get -3, -2 and -1 even if this kind
// takes only the last two. Ticks of different kinds from one list thus keep their saved sequence,
// and they sort ahead of a tick with equal due time and priority whose order is zero or more.
template <typename Payload>
void restore_into(TickQueue<Payload>& queue, TickQueues& queues, TickClock clock, std::span<const TickRecord> saved,
                  std::set<ChunkPos>& restored, Accept<Payload> accept, bool skip_pending) {
  const auto n = static_cast<std::int64_t>(saved.size());
  std::optional<ChunkPos> last_restored;
  for (std::int64_t k = 0; k < n; ++k) {
    const TickRecord& entry = saved[static_cast<std::size_t>(k)];
    std::optional<Payload> payload = accept(entry);
    if (!payload) continue;
    // The set is consulted before anything is recorded, so a skipped entry neither marks its chunk
    // as restored nor uses up an insertion number; the tick pending first keeps its due time.
    if (skip_pending) {
      if (queue.payloads.contains(*payload)) continue;
    }
    note_restored(restored, chunk_of_tick(entry), last_restored);
    // The set takes its copy before the payload is moved into the queue on the next step; in the
    // reverse order it would store a moved-from value, with an unspecified identifier for buttons
    // and leaves.
    queue.payloads.insert(*payload);
    insert(queue, queues.insertion_counter, clock, entry, k - n, std::move(*payload));
  }
}

IVec3 position_of(const TickRecord& t) { return {t.x, t.y, t.z}; }

}  // namespace

std::optional<SoilKind> classify_farmland_or_path(std::string_view id) {
  static constexpr std::array<NamedBlock, 2> kNames = {NamedBlock::DirtPath, NamedBlock::Farmland};
  const std::optional<std::uint8_t> i = name_index(id, kNames);
  if (!i) return std::nullopt;
  // The cast relies on the name list standing in the order of SoilKind: DirtPath is 0 and Farmland
  // is 1.
  return static_cast<SoilKind>(*i);
}

std::optional<std::uint8_t> air_kind(std::string_view id) {
  static constexpr std::array<NamedBlock, 3> kNames = {NamedBlock::Air, NamedBlock::CaveAir, NamedBlock::VoidAir};
  return name_index(id, kNames);
}

std::optional<std::uint8_t> water_or_bubble_column_kind(std::string_view id) {
  static constexpr std::array<NamedBlock, 2> kNames = {NamedBlock::Water, NamedBlock::BubbleColumn};
  return name_index(id, kNames);
}

std::optional<std::string> leaves_kind(std::string_view id) {
  if (!block_traits::is_ticked_leaves(block_traits::saved_named_block(id))) return std::nullopt;
  // Stripping the namespace and then adding it back gives both spellings one canonical form, so
  // equal leaves produce equal payloads and are not prefixed twice.
  return std::string(kNamespace) + std::string(without_namespace(id));
}

bool tick_payload_matches(const DueTickPayload& a, const DueTickPayload& b) {
  if (a.kind != b.kind || a.position != b.position) return false;
  switch (a.kind) {
    // The variant cannot tell two buttons or two leaves apart, since classify_tick_block gives
    // them all 0; the identifier does.
    case BlockTickKind::Button:
    case BlockTickKind::Leaves: return a.id == b.id;
    case BlockTickKind::RedstoneLamp:
    case BlockTickKind::FrostedIce: return true;
    default: return a.variant == b.variant;
  }
}

// The first test that matches decides the kind, so moving a test matters wherever two of them
// could accept the same name. The variants must agree with those the restores store, because
// tick_payload_matches compares them for most kinds.
std::optional<TickKindMatch> classify_tick_block(std::string_view id) {
  if (const auto falling = neighbour_ticks::falling_kind(id))
    return TickKindMatch{BlockTickKind::FallingBlock, *falling, {}};
  if (const auto button = button_table::button_block_id(id))
    return TickKindMatch{BlockTickKind::Button, 0, std::string(*button)};
  if (auto leaves = leaves_kind(id)) return TickKindMatch{BlockTickKind::Leaves, 0, std::move(*leaves)};
  if (const auto air = air_kind(id)) return TickKindMatch{BlockTickKind::Air, *air, {}};
  // Only the full names: a bare "frosted_ice" is restored but never held by an ordering.
  if (block_traits::is_named(id, NamedBlock::FrostedIce)) return TickKindMatch{BlockTickKind::FrostedIce, 0, {}};
  if (block_traits::is_named(id, NamedBlock::SculkSensor)) return TickKindMatch{BlockTickKind::SculkSensor, 0, {}};
  if (block_traits::is_named(id, NamedBlock::CalibratedSculkSensor))
    return TickKindMatch{BlockTickKind::SculkSensor, 1, {}};
  if (block_traits::is_named(id, NamedBlock::RedstoneLamp)) return TickKindMatch{BlockTickKind::RedstoneLamp, 0, {}};
  if (const auto column = water_or_bubble_column_kind(id))
    return TickKindMatch{BlockTickKind::WaterOrBubbleColumn, *column, {}};
  if (const auto farmland = classify_farmland_or_path(id))
    return TickKindMatch{BlockTickKind::FarmlandOrPath, static_cast<std::uint8_t>(*farmland), {}};
  return std::nullopt;
}

namespace tick_queues {

// Works as restore_into does, but counts the entries it cannot take and numbers the rest from the
// fluid counter. An unsupported entry still holds its place in the order, and its chunk is not
// marked as restored on its account.
std::uint64_t restore_fluid(TickQueues& queues, TickClock clock, std::span<const TickRecord> saved,
                            std::set<ChunkPos>& restored_chunks) {
  std::uint64_t unsupported = 0;
  const auto n = static_cast<std::int64_t>(saved.size());
  std::optional<ChunkPos> last_restored;
  for (std::int64_t k = 0; k < n; ++k) {
    const TickRecord& entry = saved[static_cast<std::size_t>(k)];
    std::optional<FluidTickPayload> payload = fluid_payload(entry.id, position_of(entry));
    if (!payload) {
      ++unsupported;
      continue;
    }
    note_restored(restored_chunks, chunk_of_tick(entry), last_restored);
    // A fluid saved twice at one position is a single member of the set but gets two entries in
    // the queue.
    queues.fluid.payloads.insert(*payload);
    insert(queues.fluid, queues.fluid_insertion_counter, clock, entry, k - n, *payload);
  }
  return unsupported;
}

// Chooses the queue and the recogniser for one kind. The recognisers capture nothing because
// Accept is a plain function pointer, and the payload type is spelled out because it could not be
// deduced from a lambda. There is no default case, so a new kind without its own case would
// restore nothing.
void restore_block_kind(TickQueues& queues, BlockTickKind kind, TickClock clock, std::span<const TickRecord> saved,
                        std::set<ChunkPos>& restored) {
  switch (kind) {
    case BlockTickKind::FallingBlock:
      restore_into<VariantTickPayload>(
          queues.falling_block, queues, clock, saved, restored,
          [](const TickRecord& t) -> std::optional<VariantTickPayload> {
            if (const auto v = neighbour_ticks::falling_kind(t.id)) return VariantTickPayload{position_of(t), *v};
            return std::nullopt;
          },
          false);
      return;
    case BlockTickKind::Button:
      restore_into<NamedTickPayload>(
          queues.button, queues, clock, saved, restored,
          [](const TickRecord& t) -> std::optional<NamedTickPayload> {
            // The payload holds the identifier the table returns and not the saved spelling.
            if (const auto id = button_table::button_block_id(t.id))
              return NamedTickPayload{std::string(*id), position_of(t)};
            return std::nullopt;
          },
          false);
      return;
    case BlockTickKind::RedstoneLamp:
      restore_into<IVec3>(
          queues.redstone_lamp, queues, clock, saved, restored,
          [](const TickRecord& t) -> std::optional<IVec3> {
            if (block_traits::saved_named_block(t.id) == NamedBlock::RedstoneLamp) return position_of(t);
            return std::nullopt;
          },
          false);
      return;
    case BlockTickKind::FrostedIce:
      // The one kind that skips entries already pending: two saved entries at one position leave a
      // single queued tick, the earlier in the list.
      restore_into<IVec3>(
          queues.frosted_ice, queues, clock, saved, restored,
          [](const TickRecord& t) -> std::optional<IVec3> {
            if (block_traits::saved_named_block(t.id) == NamedBlock::FrostedIce) return position_of(t);
            return std::nullopt;
          },
          true);
      return;
    case BlockTickKind::SculkSensor:
      restore_into<VariantTickPayload>(
          queues.sculk_sensor, queues, clock, saved, restored,
          [](const TickRecord& t) -> std::optional<VariantTickPayload> {
            if (const auto v = name_index(t.id, kSculkNames)) return VariantTickPayload{position_of(t), *v};
            return std::nullopt;
          },
          false);
      return;
    case BlockTickKind::WaterOrBubbleColumn:
      restore_into<VariantTickPayload>(
          queues.water_column, queues, clock, saved, restored,
          [](const TickRecord& t) -> std::optional<VariantTickPayload> {
            if (const auto v = water_or_bubble_column_kind(t.id)) return VariantTickPayload{position_of(t), *v};
            return std::nullopt;
          },
          false);
      return;
    case BlockTickKind::FarmlandOrPath:
      restore_into<VariantTickPayload>(
          queues.farmland_path, queues, clock, saved, restored,
          [](const TickRecord& t) -> std::optional<VariantTickPayload> {
            if (const auto v = classify_farmland_or_path(t.id))
              return VariantTickPayload{position_of(t), static_cast<std::uint8_t>(*v)};
            return std::nullopt;
          },
          false);
      return;
    case BlockTickKind::Leaves:
      restore_into<NamedTickPayload>(
          queues.leaves, queues, clock, saved, restored,
          [](const TickRecord& t) -> std::optional<NamedTickPayload> {
            if (auto id = leaves_kind(t.id)) return NamedTickPayload{std::move(*id), position_of(t)};
            return std::nullopt;
          },
          false);
      return;
    case BlockTickKind::Air:
      restore_into<VariantTickPayload>(
          queues.air, queues, clock, saved, restored,
          [](const TickRecord& t) -> std::optional<VariantTickPayload> {
            if (const auto v = air_kind(t.id)) return VariantTickPayload{position_of(t), *v};
            return std::nullopt;
          },
          false);
      return;
  }
}

std::string unsupported_fluid_text(ChunkPos chunk, std::uint64_t count) {
  return fmt::format("chunk {}, {}: {} unsupported saved fluid ticks were not simulated", chunk.x, chunk.z, count);
}

}  // namespace tick_queues
}  // namespace loam
