#pragma once

// The "voxelmoor-mesh-builder" thread: one job slot, where a newer snapshot replaces one not yet
// started so no backlog builds up, and replies over an unbounded channel the renderer drains. The
// thread is detached and owns everything it touches through shared handles, so it can finish a job
// after its owner has gone without touching anything freed.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>

#include "core/channel.h"
#include "core/error.h"
#include "core/shared.h"
#include "render/chunks/world_mesh.h"

namespace loam {

struct MeshJob {
  Shared<LoadedWorld> world;
  std::uint64_t revision = 0;
  Shared<std::set<ChunkPos>> chunk_filter;  // empty: every chunk
  IVec3 origin;
  std::uint8_t biome_blend = 0;
};

// Shared by the worker and its thread; only the job swap and the shutdown flag happen under the lock.
struct MeshJobSlot {
  mutable std::mutex mutex;
  mutable std::condition_variable wake;
  mutable std::optional<MeshJob> pending;
  mutable bool shutdown = false;
};

struct MeshReply {
  Result<WorldMesh> outcome;
  std::uint64_t revision = 0;
  Shared<std::set<ChunkPos>> chunk_filter;
  std::uint8_t biome_blend = 0;
};

// The meshing of one job and the thread start, replaceable so tests can hold a step on a latch or
// refuse the thread.
using MeshStep = std::function<Result<WorldMesh>(MeshWorkerState&, const LoadedWorld&, const GameResources&, IVec3,
                                                 std::int32_t, std::uint8_t, const std::set<ChunkPos>*)>;
using ThreadSpawner = std::function<std::jthread(std::string, std::function<void(std::stop_token)>)>;

class MeshWorker {
 public:
  MeshWorker(Receiver<MeshReply> replies, Shared<MeshJobSlot> slot)
      : replies_(std::move(replies)), slot_(std::move(slot)) {}
  MeshWorker(MeshWorker&&) noexcept = default;
  MeshWorker& operator=(MeshWorker&& other) noexcept;
  ~MeshWorker() { shutdown(); }

  // Replaces a job still waiting, which is dropped unmeshed.
  void submit_snapshot(MeshJob job);
  // Stops the thread once its current job (if any) is done; the waiting job is dropped.
  void shutdown();
  Receiver<MeshReply>& replies() { return replies_; }

 private:
  Receiver<MeshReply> replies_;
  Shared<MeshJobSlot> slot_;
};

namespace mesh_worker {

inline constexpr const char* kMeshWorkerThread = "voxelmoor-mesh-builder";

// Each step meshes its chunks on the machine's cores (at most `kMaxMeshWorkers` threads) unless told
// `workers`; the results do not depend on the count.
Result<MeshWorker> start_mesh_worker(Shared<GameResources> resources);
Result<MeshWorker> start_mesh_worker(Shared<GameResources> resources, std::size_t workers);
// One thread meshing each job with `step`.
Result<MeshWorker> start_mesh_worker(Shared<GameResources> resources, MeshStep step, const ThreadSpawner& spawn);
Result<MeshWorker> start_mesh_worker(Shared<GameResources> resources, std::size_t workers, MeshStep step,
                                     const ThreadSpawner& spawn);

// The thread body: serves jobs until shutdown or until nobody receives the replies.
void mesh_worker_main(MeshWorkerState state, Shared<GameResources> resources, Sender<MeshReply> replies,
                      Shared<MeshJobSlot> slot, const MeshStep& step);

}  // namespace mesh_worker
}  // namespace loam
