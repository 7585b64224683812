#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/channel.h"
#include "core/position.h"
#include "core/shared.h"
#include "world/light_sky_job.h"
#include "world/loaded.h"

namespace loam {

// Starts a job on its own thread and hands the thread over (an empty one for a job run or held
// elsewhere); none when no thread could be started (the job is then dropped).
using SkyJobStarter = std::function<std::optional<std::jthread>(SkyLightJob)>;

// Runs the job on a thread named "sky-light".
std::optional<std::jthread> start_sky_light_thread(SkyLightJob job);

// Keeps sky light in step with block changes without ever making the tick wait: changes are recorded
// as they happen, and once per tick `poll` looks at the running job, applies a result that is still
// current and starts the next job. A result is current while the epoch, bumped by every recorded
// change, has not moved since its job started.
struct SkyLightTracker {
  static constexpr std::uint8_t kFailureCooldown = 20;  // polls before a failed job is retried
  static constexpr std::size_t kJobChannelCapacity = 1;

  std::optional<std::uint64_t> failed_epoch;
  std::uint64_t job_epoch = 0;
  std::optional<Receiver<SkyLightResult>> job_receiver;  // none: no job runs
  std::vector<DirtyBlockChange> dirty;                   // not yet covered by an applied result
  std::uint64_t epoch = 0;
  ChunkSnapshots chunk_snapshots;  // each chunk as it was before its first recorded change
  SkyColumnMap columns;
  ChunkSnapshots relit_chunks;  // each chunk an applied result relit, as it was just before
  bool enabled = false;
  bool has_sky_light = false;
  std::uint8_t cooldown = 0;
  SkyJobStarter starter = start_sky_light_thread;
  // Why the jobs fail as a whole, while they do, and how many failed for it in a row.
  std::string failure;
  std::uint32_t failures_in_a_row = 0;
  // The positions the last result could not light, with the reason, while their changes wait for one
  // retry after the cooldown: a chunk that was not loaded yet, say, may have come in meanwhile.
  std::map<IVec3, std::string> unlit;
  // A failure that outlasts its retry will not go away: its changes are dropped from `dirty`, so the
  // jobs after it light the rest, and its reason waits here to be told once.
  std::vector<std::string> lasting_failures;
  // The last job's thread. The tracker is not gone before it ends: a job reads the process's light
  // tables, which outlive every tracker but not the program.
  std::jthread job_thread;

  bool job_running() const { return job_receiver.has_value(); }

  // Before a block is written; `chunk` is the position's chunk as the world holds it then.
  void mark_dirty(IVec3 pos, std::optional<BlockStateId> old_state, BlockStateId new_state, const Shared<Chunk>& chunk);
  // Right after the write: forgets a lone change that cannot matter to sky light.
  void on_block_changed(const LoadedWorld& world, IVec3 pos);
  // The chunks whose sky light changed in the live world during this call.
  std::set<ChunkPos> poll(Shared<LoadedWorld>& world, const std::optional<LightHeightRange>& range);
  // The start step of `poll`: starts a job when one may start.
  void start_job(const Shared<LoadedWorld>& world, const std::optional<LightHeightRange>& range);
  // The reasons of the failures that outlasted their retry since the last call, oldest first.
  std::vector<std::string> take_failure_reports();
  // The table of resident chunks was rebuilt.
  void on_resident_chunks_rebuilt();

 private:
  void fail_at(std::uint64_t at, std::string reason);
  void keep_unlit(std::vector<UnlitChanges> found);
  std::optional<std::set<ChunkPos>> apply(Shared<LoadedWorld>& world, SkyLightResult::Finished& result);
};

}  // namespace loam
