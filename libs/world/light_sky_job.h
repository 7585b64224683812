#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/channel.h"
#include "core/position.h"
#include "core/shared.h"
#include "world/light_sky_column.h"
#include "world/light_sky_propagation.h"
#include "world/loaded.h"

namespace loam {

// One recorded block change, as sky light sees it.
struct DirtyBlockChange {
  std::optional<BlockStateId> old_state;  // none when the state before was not known
  std::int32_t x = 0, y = 0, z = 0;
  BlockStateId new_state = 0;
  friend bool operator==(const DirtyBlockChange&, const DirtyBlockChange&) = default;
};

using ChunkSnapshots = std::map<ChunkPos, Shared<Chunk>>;

// The changes at one position that a job could not light, and why.
struct UnlitChanges {
  IVec3 at;
  std::string reason;
  friend bool operator==(const UnlitChanges&, const UnlitChanges&) = default;
};

// The one message of a job.
struct SkyLightResult {
  struct Finished {
    LoadedWorld world;  // the relit copy
    std::set<ChunkPos> changed;
    SkyColumnMap columns;
    // Positions whose changes are left out of the relit copy, each found unlightable on its own:
    // the changes everywhere else are lit whatever these hold.
    std::vector<UnlitChanges> unlit;
  };
  std::optional<Finished> finished;  // none: the job failed
  std::uint64_t epoch = 0;
  std::string failure;  // why it failed
};

// Everything a "sky-light" thread owns.
struct SkyLightJob {
  Sender<SkyLightResult> sender;
  std::vector<DirtyBlockChange> dirty;  // oldest first
  Shared<LoadedWorld> world;            // the live world as the job started
  LightHeightRange range;
  ChunkSnapshots chunk_snapshots;  // each chunk as it was before its first recorded change
  SkyColumnMap columns;
  std::uint64_t epoch = 0;
};

using SkyLightArray = SharedArray<std::uint8_t, kSectionLightBytes>;

// A job whose changes cannot be lit together tries each position's changes on its own to find the
// ones that cannot be lit, up to this many positions; a longer list fails whole.
inline constexpr std::size_t kMaxIsolatedPositions = 256;

// The body of a "sky-light" thread: relights a private copy and sends one result. A receiver that is
// gone makes the send fail; the result is then dropped.
void sky_light_thread_main(SkyLightJob job);

// The map's column, else one computed and stored in the map; none when it cannot be computed.
std::optional<SkyColumn> sky_column_cached(SkyColumnMap& columns, ColumnContext& context, std::int32_t x,
                                           std::int32_t z);
// The same lookup, giving only the height: the column-height source of the job's propagation.
std::optional<std::int32_t> sky_column_height_cached(SkyColumnMap& columns, ColumnContext& context, std::int32_t x,
                                                     std::int32_t z);

namespace sky_light {

// Gives sections near the changes that lack a sky-light array one, where its levels can be told
// without propagating; answers the chunks that received one.
std::set<ChunkPos> seed_missing_sections(LoadedWorld& before, const LoadedWorld& base, const LightHeightRange& range,
                                         std::span<const SkyColumnChange> changes, SkyColumnMap& columns,
                                         ColumnContext& context);

// A new array whose 16 layers repeat the bottom layer of `source`.
SkyLightArray extend_bottom_layer(const SkyLightArray& source);

// The candidate when it agrees with every column height of the section, else none.
std::optional<SkyLightArray> check_extended_section(const std::optional<SkyLightArray>& candidate, SectionKey key,
                                                    const LightHeightRange& range, const SkyColumnMap& columns,
                                                    ColumnContext& context);

}  // namespace sky_light
}  // namespace loam
