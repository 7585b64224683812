#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/position.h"
#include "world/loaded.h"

namespace loam {

// The tick clock: ticks this game state ran plus the in-tick flag, wide enough never to overflow
// with a saved delay added.
using TickClock = __int128;

// The key of every tick queue: due on the tick clock, then priority, then sub-tick order, then the
// insertion number that makes each key unique.
struct TickKey {
  TickClock due = 0;
  std::int32_t priority = 0;
  std::int64_t order = 0;
  std::uint64_t insertion = 0;

  friend auto operator<=>(const TickKey&, const TickKey&) = default;
};

struct FluidTickPayload {
  IVec3 position;
  bool lava = false;
  bool source = false;
  friend auto operator<=>(const FluidTickPayload&, const FluidTickPayload&) = default;
};

// A position with the variant of its kind (falling kind, sensor, column, path or farmland, air).
struct VariantTickPayload {
  IVec3 position;
  std::uint8_t variant = 0;
  friend auto operator<=>(const VariantTickPayload&, const VariantTickPayload&) = default;
};

// A position with the canonical identifier of its button or leaves block.
struct NamedTickPayload {
  std::string id;
  IVec3 position;
  friend auto operator<=>(const NamedTickPayload&, const NamedTickPayload&) = default;
};

// One kind's pending ticks, the set of payloads with a pending tick, and the ticks the due tick runner
// put back.
template <typename Payload>
struct TickQueue {
  std::map<TickKey, Payload> queue;
  std::set<Payload> payloads;
  std::map<TickKey, Payload> put_back;
};

// The nine kinds of scheduled block ticks, numbered as a due tick carries them.
enum class BlockTickKind : std::uint8_t {
  Air = 0,
  FallingBlock = 1,
  Button = 2,
  FarmlandOrPath = 3,
  RedstoneLamp = 4,
  FrostedIce = 5,
  WaterOrBubbleColumn = 6,
  SculkSensor = 7,
  Leaves = 8,
};

inline constexpr std::size_t kBlockTickKinds = 9;

struct TickKindMatch {
  BlockTickKind kind = BlockTickKind::Air;
  std::uint8_t variant = 0;
  std::string id;  // the canonical identifier for buttons and leaves
  friend bool operator==(const TickKindMatch&, const TickKindMatch&) = default;
};

struct TickQueues {
  TickQueue<FluidTickPayload> fluid;
  TickQueue<VariantTickPayload> falling_block;
  TickQueue<NamedTickPayload> button;
  TickQueue<IVec3> redstone_lamp;
  TickQueue<IVec3> frosted_ice;
  TickQueue<VariantTickPayload> sculk_sensor;
  TickQueue<VariantTickPayload> water_column;
  TickQueue<VariantTickPayload> farmland_path;
  TickQueue<NamedTickPayload> leaves;
  TickQueue<VariantTickPayload> air;
  std::int64_t next_sub_tick = 0;
  std::uint64_t insertion_counter = 0;
  std::uint64_t fluid_insertion_counter = 0;
};

// One due tick's payload as the due tick runner compares it with the tick the ordering drained.
struct DueTickPayload {
  BlockTickKind kind = BlockTickKind::Air;
  IVec3 position;
  std::uint8_t variant = 0;
  std::string id;  // buttons and leaves
};

// Buttons and leaves compare the identifier, lamps and frosted ice the position alone, the others the
// variant.
bool tick_payload_matches(const DueTickPayload& a, const DueTickPayload& b);

// The soil a block above may cover. The value is the soil tick's variant byte in the tick records.
enum class SoilKind : std::uint8_t { DirtPath = 0, Farmland = 1 };

// Block kinds by identifier, given whole or without the "voxelmoor:" namespace.
std::optional<SoilKind> classify_farmland_or_path(std::string_view id);
std::optional<std::uint8_t> air_kind(std::string_view id);
std::optional<std::uint8_t> water_or_bubble_column_kind(std::string_view id);
std::optional<std::string> leaves_kind(std::string_view id);

// The block kind whose ticks the tick orderings can hold, tested in a fixed order.
std::optional<TickKindMatch> classify_tick_block(std::string_view id);

namespace tick_queues {

// The restores of one chunk's saved list into one kind's queue, counting due times from `clock`.
// Each adds the chunks of the entries it takes to `restored_chunks`.
// The fluid restore answers how many entries named no fluid.
std::uint64_t restore_fluid(TickQueues& queues, TickClock clock, std::span<const TickRecord> saved,
                            std::set<ChunkPos>& restored_chunks);
void restore_block_kind(TickQueues& queues, BlockTickKind kind, TickClock clock, std::span<const TickRecord> saved,
                        std::set<ChunkPos>& restored_chunks);

// The text that reports a chunk's saved fluid ticks that were not simulated.
std::string unsupported_fluid_text(ChunkPos chunk, std::uint64_t count);

}  // namespace tick_queues
}  // namespace loam
