#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"
#include "resources/resource_id.h"
#include "session/blocks/rain.h"
#include "session/blocks/rule_records.h"
#include "session/game/state/published_view.h"
#include "session/game/state/setup_state.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

struct LoadedGame;

// A saved fluid tick's position and fluid.
struct SavedFluidTick {
  IVec3 position;
  bool lava = false;
  bool source = false;
  friend bool operator==(const SavedFluidTick&, const SavedFluidTick&) = default;
};

// The fluid of a saved "fluid_ticks" entry: only the four full fluid names qualify.
std::optional<SavedFluidTick> saved_fluid_tick_kind(const TickRecord& entry);

// The experience arithmetic of the player.
struct Experience {
  // Adds (or with a negative amount removes) points, moving the level as often as the progress
  // passes 0 or 1. Totals and the score saturate at the 32-bit range instead of wrapping. False,
  // changing nothing, when the record is broken or the arithmetic cannot finish.
  static bool add_points(ExperienceView& experience, std::int32_t& score, std::int32_t points);
  // The points that level `level` needs for the next; none past the 32-bit range.
  static std::optional<std::int32_t> points_needed(std::int32_t level);
};

// The next float of a xoroshiro128++ generator: its top 24 bits times 2^-24.
float xoroshiro_next_float(XoroshiroRandom& random);

// One due tick's payload as the due tick runner compares it with the tick the ordering drained.
struct DueTickPayload {
  std::uint8_t kind = 0;  // 0 air, 1 falling block, 2 button, 3 farmland or path, 4 lamp, 5 frosted ice,
                          // 6 water column, 7 sculk sensor, 8 leaves
  IVec3 position;
  std::uint8_t variant = 0;
  std::string id;  // buttons and leaves
};

// Kinds 2 and 8 compare the identifier, 4 and 5 the position alone, the others the variant.
bool tick_payload_matches(const DueTickPayload& a, const DueTickPayload& b);

// The field-wise equality the tick uses to notice changes: fields in declaration order, texts by
// length and bytes, floats by value (NaN never equals), optionals both absent or both equal, lists
// and maps entry by entry, shared handles by what they hold.
namespace field_equality {

template <typename T>
bool equal(const T& a, const T& b);

template <typename T>
bool equal_one(const T& a, const T& b) {
  return a == b;
}
template <typename T>
bool equal_one(const std::optional<T>& a, const std::optional<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || equal(*a, *b);
}
template <typename T>
bool equal_one(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!equal(a[i], b[i])) return false;
  }
  return true;
}
template <typename K, typename V, typename C>
bool equal_one(const std::map<K, V, C>& a, const std::map<K, V, C>& b) {
  if (a.size() != b.size()) return false;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    if (!equal(x->first, y->first) || !equal(x->second, y->second)) return false;
  }
  return true;
}
template <typename T>
bool equal_one(const Shared<T>& a, const Shared<T>& b) {
  return a.get() == b.get() || (a && b && equal(*a, *b));
}

template <typename T>
bool equal(const T& a, const T& b) {
  return equal_one(a, b);
}

// Two records given as ties of their fields in declaration order.
template <typename... Fields>
bool fields_equal(const std::tuple<const Fields&...>& a, const std::tuple<const Fields&...>& b) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) { return (equal(std::get<I>(a), std::get<I>(b)) && ...); }
  (std::index_sequence_for<Fields...>{});
}

}  // namespace field_equality

// Removals from lists that keep the order of what stays.
namespace in_place {

// Removes every record whose byte in `flags` (one per record, from the record's index on) is set;
// records past the end of `flags` stay.
template <typename Record>
void remove_flagged(std::vector<Record>& records, std::span<const std::uint8_t> flags) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i < flags.size() && flags[i] != 0) continue;
    if (kept != i) records[kept] = std::move(records[i]);
    ++kept;
  }
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(kept), records.end());
}

}  // namespace in_place

namespace orbs {
using in_place::remove_flagged;
}  // namespace orbs

namespace item_entities {
using in_place::remove_flagged;
}  // namespace item_entities

namespace component_entries {

void remove_dyed_color(NbtCompound& entries);
void remove_banner_patterns(NbtCompound& entries);
// The tracker and its removal marker "!voxelmoor:lodestone_tracker".
void remove_lodestone_tracker(NbtCompound& entries);
// Every entry whose key reads as `id`; a key that is no identifier is a broken invariant.
void remove_id(NbtCompound& entries, const ResourceId& id);

}  // namespace component_entries

namespace text_triple_records {

// Removes every record whose three texts (`first`, `second`, `third`) equal the given ones.
template <typename Record>
void remove_matching(std::vector<Record>& records, std::string_view first, std::string_view second,
                     std::string_view third) {
  std::erase_if(records, [&](const Record& r) { return r.first == first && r.second == second && r.third == third; });
}

}  // namespace text_triple_records

// Snapshots of the entries of a per-chunk map that hold anything, in key order; each snapshot copies
// the entry, so shared lists gain a reference rather than a copy.
template <typename Entry>
std::vector<std::pair<std::pair<ChunkPos, std::uint8_t>, Entry>> collect_chunk_snapshots(
    const std::map<std::pair<ChunkPos, std::uint8_t>, Entry>& map) {
  std::vector<std::pair<std::pair<ChunkPos, std::uint8_t>, Entry>> out;
  for (const auto& [key, entry] : map) {
    if (entry.holds_anything()) out.emplace_back(key, entry);
  }
  return out;
}

// Tick-side helpers.
// The block the player looks at, within 5 blocks of the eye of the client copy of the position.
std::optional<LookTarget> look_target(const LoadedGame& game);
// After the block at `relative` became solid: lifts the player (not in spectator mode, and without
// interpolation), dropped items, experience orbs and falling blocks out of it.
void push_entities_out_of_blocks(LoadedGame& game, const IVec3& relative);
// A water tick after 5 when the state is a water or lava block holding water.
void recheck_fluid_source(LoadedGame& game, const IVec3& relative, BlockStateId state);
void refresh_sky_environment(LoadedGame& game);
// Whether one listed cell (bits 0-3 x, 4-7 z, 8 and up y) holds a crop that can still grow.
bool section_has_growing_crop(const LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                              std::span<const std::uint64_t> cells);
// Whether one listed cell (index y, z, x) holds a snow layer under block light above 11 that would
// drop loot when it melts.
bool section_has_melting_snow(const LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                              std::span<const std::uint64_t> cells);
Result<void> tick_experience_orbs(LoadedGame& game, bool alive);

// Whether it rains on the dropped items and orbs, as the game's weather
// gives it.
Rain entity_rain_state(const RestoreSlots& restores);

}  // namespace loam
