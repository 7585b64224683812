#include "world/light_sky_tracker.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "platform/thread.h"

namespace loam {

std::optional<std::jthread> start_sky_light_thread(SkyLightJob job) {
  try {
    // The job ends by itself once its one message is sent or refused; its tracker joins it.
    return platform::spawn_named(
        "sky-light", [job = std::move(job)](std::stop_token) mutable { sky_light_thread_main(std::move(job)); });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

void SkyLightTracker::mark_dirty(IVec3 pos, std::optional<BlockStateId> old_state, BlockStateId new_state,
                                 const Shared<Chunk>& chunk) {
  if (!enabled) return;
  chunk_snapshots.try_emplace(chunk_of(pos), chunk);
  dirty.push_back(DirtyBlockChange{old_state, pos.x, pos.y, pos.z, new_state});
  ++epoch;
}

void SkyLightTracker::on_block_changed(const LoadedWorld& world, IVec3 pos) {
  if (job_running() || dirty.size() != 1) return;
  const DirtyBlockChange& change = dirty.front();
  if (change.x != pos.x || change.y != pos.y || change.z != pos.z) return;
  const BlockState* new_state = world.state(change.new_state);
  if (new_state == nullptr) return;
  const BlockState* old_state = change.old_state ? world.state(*change.old_state) : nullptr;
  const BlockTraits old_traits = change.old_state ? world.traits(*change.old_state) : BlockTraits{};
  if (light::sky_light_properties_differ(old_state, old_traits, *new_state, world.traits(change.new_state))) return;
  const auto column = columns.find(ColumnPos{pos.x, pos.z});
  if (column == columns.end()) return;
  SkyColumn copy = column->second;
  if (sky_light::update_column_height(copy, world, pos.y) != ColumnUpdate::Unchanged) return;
  column->second = copy;
  dirty.clear();
}

void SkyLightTracker::on_resident_chunks_rebuilt() {
  if (enabled) ++epoch;
  cooldown = 0;
}

void SkyLightTracker::fail_at(std::uint64_t at, std::string reason) {
  failed_epoch = at;
  cooldown = kFailureCooldown;
  if (reason == failure) {
    ++failures_in_a_row;
  } else {
    failure = std::move(reason);
    failures_in_a_row = 1;
  }
  if (failures_in_a_row < 2) return;
  // The retry failed alike: no job could ever cover these changes, and every later one would carry
  // them. They are given up, so that the next change starts from nothing pending.
  if (failures_in_a_row == 2) lasting_failures.push_back(failure);
  dirty.clear();
  unlit.clear();
}

void SkyLightTracker::keep_unlit(std::vector<UnlitChanges> found) {
  std::map<IVec3, std::string> waiting;
  std::set<IVec3> dropped;
  for (UnlitChanges& u : found) {
    const auto before = unlit.find(u.at);
    if (before != unlit.end() && before->second == u.reason) {
      lasting_failures.push_back(std::move(u.reason));
      dropped.insert(u.at);
    } else {
      waiting.insert_or_assign(u.at, std::move(u.reason));
    }
  }
  std::erase_if(dirty, [&](const DirtyBlockChange& c) { return dropped.contains(IVec3{c.x, c.y, c.z}); });
  unlit = std::move(waiting);
  if (!unlit.empty()) {
    failed_epoch = epoch;
    cooldown = kFailureCooldown;
  }
}

std::vector<std::string> SkyLightTracker::take_failure_reports() { return std::exchange(lasting_failures, {}); }

std::set<ChunkPos> SkyLightTracker::poll(Shared<LoadedWorld>& world, const std::optional<LightHeightRange>& range) {
  if (cooldown > 0) --cooldown;
  std::set<ChunkPos> changed;
  if (job_receiver) {
    auto message = job_receiver->try_recv();
    if (message) {
      job_receiver.reset();
      if (enabled && message->epoch == epoch) {
        if (!message->finished) {
          fail_at(epoch, std::move(message->failure));
        } else if (auto applied = apply(world, *message->finished)) {
          changed = std::move(*applied);
        }
      }
    } else if (message.error() == TryRecvError::Disconnected) {
      // The thread ended without a word: a failure unless the job was stale anyway.
      job_receiver.reset();
      if (job_epoch == epoch) fail_at(job_epoch, "the sky-light job ended without a result");
    }
  }
  // A running job is the common case between block changes: the poll then ends without the start step.
  if (!job_running()) start_job(world, range);
  return changed;
}

void SkyLightTracker::start_job(const Shared<LoadedWorld>& world, const std::optional<LightHeightRange>& range) {
  // Changes the last result left out are retried once the cooldown has passed, whether or not a new
  // change has come: one that cannot be lit is then found out, and told, while the player is there.
  const bool retry_due = failed_epoch != epoch || !unlit.empty();
  const bool may_start = enabled && !dirty.empty() && !job_running() && retry_due && cooldown == 0;
  if (!may_start) return;
  if (!range) {
    fail_at(epoch, "the build height of the world gives no light range");
    return;
  }
  auto [sender, receiver] = bounded_channel<SkyLightResult>(kJobChannelCapacity);
  SkyLightJob job{std::move(sender), dirty, world, *range, chunk_snapshots, columns, epoch};
  // The previous job has sent its message or given up by now; what is left of its thread ends here.
  if (job_thread.joinable()) job_thread.join();
  std::optional<std::jthread> started = starter(std::move(job));
  if (!started) {
    fail_at(epoch, "no sky-light thread could be started");
    return;
  }
  job_thread = std::move(*started);
  job_epoch = epoch;
  job_receiver = std::move(receiver);
}

std::optional<std::set<ChunkPos>> SkyLightTracker::apply(Shared<LoadedWorld>& world, SkyLightResult::Finished& result) {
  struct Change {
    ChunkPos chunk;
    std::int8_t sy = 0;
    SkyLightArray array;  // absent: remove the live array
  };
  // Every check runs before the first write: a result is applied whole or not at all.
  std::vector<Change> writes;
  ChunkSnapshots before;
  const auto reject = [&](std::string reason) {
    fail_at(epoch, std::move(reason));
    return std::nullopt;
  };
  for (const ChunkPos& pos : result.changed) {
    const auto live = world->chunks.find(pos);
    const auto relit = result.world.chunks.find(pos);
    if (live == world->chunks.end() || !live->second) {
      return reject(fmt::format("the relit chunk {}, {} is no longer loaded", pos.x, pos.z));
    }
    if (relit == result.world.chunks.end() || !relit->second) {
      return reject(fmt::format("the job did not hold the chunk {}, {} it relit", pos.x, pos.z));
    }
    before.insert_or_assign(pos, live->second);
    for (const auto& [sy, section] : relit->second->sections) {
      if (!section) continue;
      const auto live_section = live->second->sections.find(sy);
      if (live_section == live->second->sections.end() || !live_section->second) {
        // Only a section that holds light alone may be new to the live chunk.
        if (section->states || section->biomes || section->block_light || !section->sky_light) {
          return reject(
              fmt::format("the relit section {} of chunk {}, {} holds more than sky light", sy, pos.x, pos.z));
        }
        writes.push_back({pos, sy, section->sky_light});
        continue;
      }
      const SkyLightArray& r = section->sky_light;
      const SkyLightArray& w = live_section->second->sky_light;
      if (!r && !w) continue;
      if (r && w && (SkyLightArray::same(r, w) || *r == *w)) continue;
      writes.push_back({pos, sy, r});
    }
  }
  std::set<ChunkPos> changed;
  if (!writes.empty()) {
    LoadedWorld& live = world.make_mut();
    for (Change& change : writes) {
      Chunk& chunk = live.chunks.at(change.chunk).make_mut();
      auto& handle = chunk.sections[change.sy];
      if (!handle) handle = Shared<Section>::make();
      Section& section = handle.make_mut();
      section.sky_light = std::move(change.array);
      changed.insert(change.chunk);
    }
  }
  // The result covers every pending change but those it left out.
  std::set<IVec3> left_out;
  for (const UnlitChanges& u : result.unlit) left_out.insert(u.at);
  std::erase_if(dirty, [&](const DirtyBlockChange& c) { return !left_out.contains(IVec3{c.x, c.y, c.z}); });
  columns = std::move(result.columns);
  failed_epoch.reset();
  cooldown = 0;
  failure.clear();
  failures_in_a_row = 0;
  keep_unlit(std::move(result.unlit));
  for (auto& [pos, chunk] : before) relit_chunks.insert_or_assign(pos, std::move(chunk));
  return changed;
}

}  // namespace loam
