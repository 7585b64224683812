/*
 * Runs world meshing on one background thread fed through a single-job slot. Submitting swaps a
 * job into the slot under its mutex and wakes the thread, which takes the job out, meshes it with
 * the lock released and sends the outcome back over a channel. The thread and its `MeshWorker`
 * share only the slot and that channel, and the loop ends on the shutdown flag or on a failed
 * send.
 */
#include "render/chunks/mesh_worker.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>

#include "platform/parallel.h"
#include "platform/thread.h"

namespace loam {

MeshWorker& MeshWorker::operator=(MeshWorker&& other) noexcept {
  if (this != &other) {
    // The old thread must be told to stop while its slot is still held; overwriting `slot_` first
    // would leave it with no one to set its flag.
    shutdown();
    replies_ = std::move(other.replies_);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

void MeshWorker::submit_snapshot(MeshJob job) {
  if (!slot_) return;
  std::optional<MeshJob> replaced;
  {
    std::lock_guard lock(slot_->mutex);
    // With revision 5 waiting and 6 submitted, 5 moves into `replaced` and is never meshed. A job
    // the thread has already taken is unaffected.
    replaced = std::exchange(slot_->pending, std::move(job));
  }
  slot_->wake.notify_one();
  // `replaced` releases its world outside the lock.
}

void MeshWorker::shutdown() {
  if (!slot_) return;
  std::optional<MeshJob> dropped;
  {
    std::lock_guard lock(slot_->mutex);
    slot_->shutdown = true;
    dropped = std::exchange(slot_->pending, std::nullopt);
  }
  slot_->wake.notify_one();
  // Letting go of the slot makes a second shutdown, or a later submit, return at once.
  slot_ = {};
}

namespace mesh_worker {

void mesh_worker_main(MeshWorkerState state, Shared<GameResources> resources, Sender<MeshReply> replies,
                      Shared<MeshJobSlot> slot, const MeshStep& step) {
  for (;;) {
    std::optional<MeshJob> job;
    {
      std::unique_lock lock(slot->mutex);
      // The predicate is checked before sleeping, so a job submitted before the thread gets here
      // is not missed.
      slot->wake.wait(lock, [&] { return slot->pending.has_value() || slot->shutdown; });
      // Tested after a job was seen too: shutdown wins over a waiting job.
      if (slot->shutdown) return;
      job = std::exchange(slot->pending, std::nullopt);
    }
    const std::set<ChunkPos>* filter = job->chunk_filter ? job->chunk_filter.get() : nullptr;
    Result<WorldMesh> outcome =
        step(state, *job->world, *resources, job->origin, world_mesh::kMeshTextureSizeLimit, job->biome_blend, filter);
    // Failed outcomes are sent too, and the job's revision, filter and blend go along so the
    // receiver can tell which request was answered.
    MeshReply reply{std::move(outcome), job->revision, job->chunk_filter, job->biome_blend};
    if (!replies.send(std::move(reply))) return;
  }
}

Result<MeshWorker> start_mesh_worker(Shared<GameResources> resources, MeshStep step, const ThreadSpawner& spawn) {
  return start_mesh_worker(std::move(resources), 1, std::move(step), spawn);
}

Result<MeshWorker> start_mesh_worker(Shared<GameResources> resources, std::size_t workers, MeshStep step,
                                     const ThreadSpawner& spawn) {
  Shared<MeshJobSlot> slot = Shared<MeshJobSlot>::make();
  auto [sender, receiver] = make_channel<MeshReply>(0);
  try {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread = spawn(kMeshWorkerThread, [resources = std::move(resources), sender = std::move(sender), slot,
                                                    step = std::move(step), workers, ended](std::stop_token) mutable {
      MeshWorkerState state;
      // A count of 0 becomes 1; 4 stays 4.
      state.workers = std::max<std::size_t>(workers, 1);
      mesh_worker_main(std::move(state), std::move(resources), std::move(sender), std::move(slot), step);
      ended->store(true, std::memory_order_release);
    });
    // The viewer never joins the builder: ending it must never wait for a job in progress. The
    // program's end does.
    platform::leave_to_program_end(std::move(thread), std::move(ended));
  } catch (const std::system_error& error) {
    return std::unexpected(Error::msg(error.what()).context("cannot start the world mesh worker"));
  }
  return MeshWorker(std::move(receiver), std::move(slot));
}

Result<MeshWorker> start_mesh_worker(Shared<GameResources> resources) {
  return start_mesh_worker(std::move(resources), platform::worker_count(world_mesh::kMaxMeshWorkers));
}

Result<MeshWorker> start_mesh_worker(Shared<GameResources> resources, std::size_t workers) {
  return start_mesh_worker(std::move(resources), workers, world_mesh::mesh_worker_step, platform::spawn_named);
}

}  // namespace mesh_worker
}  // namespace loam
