#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"
#include "session/residency/vibrations.h"
#include "world/block_state.h"
#include "world/light_block.h"
#include "world/light_sky_tracker.h"
#include "world/loaded.h"

namespace loam {

// A change staged for one position; empty (no `new_state`) when nothing may or need be done.
// Positions are absolute.
struct BlockChange {
  std::optional<BlockState> new_state;
  std::optional<BlockState> old_state;  // none when the section was absent
  std::uint32_t had_section = 0;
  std::uint32_t old_raw_id = 0;  // meaningful only with `had_section`
  std::int32_t chunk_x = 0, chunk_z = 0;
  std::uint64_t section_index = 0;
  std::int32_t x = 0, y = 0, z = 0;
  BlockStateId old_id = 0;  // what the block read as: `old_raw_id`, else the air state
  std::int8_t section_y = 0;

  bool empty() const { return !new_state.has_value(); }
};

// One record of the consequence queue; the position is relative to the world origin.
struct PendingBlockChange {
  IVec3 position;
  BlockStateId old_id = 0;
  BlockStateId new_id = 0;
  friend bool operator==(const PendingBlockChange&, const PendingBlockChange&) = default;
};

struct PoiChangeRecord {
  std::uint32_t had_section = 0;
  std::uint32_t old_raw_id = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::uint32_t new_id = 0;
  friend bool operator==(const PoiChangeRecord&, const PoiChangeRecord&) = default;
};

// A position's first old values of this tick with its latest new id.
struct TickBlockChange {
  std::uint32_t had_section = 0;
  std::uint32_t old_raw_id = 0;
  std::uint32_t new_id = 0;
  friend bool operator==(const TickBlockChange&, const TickBlockChange&) = default;
};

// A block-light request waiting to be relit.
struct PendingLight {
  std::uint64_t failed = 0;
  std::uint64_t failed_at = 0;  // the block-light revision of the failure
  std::uint8_t kind = 0;        // 1: the change darkens
  std::uint8_t level = 0;       // the Manhattan radius the change can reach
  // The resident-chunk counter at the failure: a chunk that arrives may be what the relight lacked.
  std::uint64_t failed_residency = 0;
  friend bool operator==(const PendingLight&, const PendingLight&) = default;
};

// The record of a falling block entity whose fall has ended.
struct EndedFallingBlock {
  std::optional<NbtTag> saved_data;
  std::array<double, 3> position{};
  std::array<double, 3> previous_position{};
  std::optional<BlockState> state;
  std::uint8_t first_flag = 0;
  std::uint8_t second_flag = 0;
};

// What committing block changes keeps in step beside the world.
struct BlockChangeState {
  // Out of line: compiled once rather than in every file that holds one.
  BlockChangeState();
  ~BlockChangeState();
  BlockChangeState(BlockChangeState&&) noexcept;
  BlockChangeState& operator=(BlockChangeState&&) noexcept;

  std::deque<PendingBlockChange> pending_block_changes;
  std::uint8_t draining_block_changes = 0;
  std::set<IVec3> changed_sensor_positions;
  std::set<IVec3> poi_changed_positions;
  std::map<ChunkPos, std::vector<PoiChangeRecord>> poi_changes;
  std::map<ChunkPos, std::map<IVec3, TickBlockChange>> tick_block_changes;
  std::set<ChunkPos> changed_chunks;
  std::map<ChunkPos, std::set<IVec3>> stairs_positions;
  std::map<IVec3, PendingLight> pending_block_light;
  std::uint64_t block_light_revision = 0;
  std::uint64_t world_revision = 0;
  std::map<ChunkPos, Shared<Chunk>> relit_chunks;
  // Why the last block-light relight that failed again failed, until the tick reports it.
  std::optional<std::string> block_light_failure;
  std::uint8_t frosted_ice_batch = 0;
  std::map<IVec3, NbtTag> placed_banner_entities;
  std::map<IVec3, NbtTag> removed_banner_entities;
  std::vector<EndedFallingBlock> ended_falling_blocks;
  SkyLightTracker sky_light;

  // Whether sky-light work (a change not yet covered, a job in flight) is still pending.
  bool sky_light_pending() const { return sky_light.enabled && (!sky_light.dirty.empty() || sky_light.job_running()); }
};

// What block light a change from one state to another asks for depends on the two states alone, and
// fluid ticks make the same few changes over and over. By the ids' hash; an entry counts only while
// the registry still holds those very states at its ids.
struct LightChangeMemo {
  bool used = false;
  bool had_old = false;
  BlockStateId old_id = 0, new_id = 0;
  std::optional<BlockLightChange> change;
};
using LightChangeMemos = std::array<LightChangeMemo, 64>;

struct BlockPlanReads;
struct BlockWrites;

namespace pipeline {

// Positions are relative to the world origin. The plan of a change that may not or need not be made
// is empty.
BlockChange plan(const BlockPlanReads& plan, const IVec3& position, BlockStateId new_id, bool with_updates,
                 bool replace_banner);
// Writes a planned change and keeps everything beside the world in step; with updates, the change's
// consequences run before it returns.
void commit(BlockWrites& writes, const IVec3& position, BlockStateId new_id, bool with_updates, BlockChange change);
// Plans and commits with updates; false when the change could not be planned.
bool set_with_updates(BlockWrites& writes, const IVec3& position, BlockStateId new_id);
// The light change of replacing `old_state` (none: no section held it) by `new_state`, each given with
// its traits; memoized by the two ids for as long as the world holds those states at them.
std::optional<BlockLightChange> light_change(const LoadedWorld& world, LightChangeMemos& memos,
                                             const BlockState* old_state, BlockStateId old_id,
                                             const BlockTraits& old_traits, const BlockState& new_state,
                                             BlockStateId new_id, const BlockTraits& new_traits);

}  // namespace pipeline

}  // namespace loam
