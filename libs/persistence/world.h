#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "persistence/data_version.h"
#include "persistence/dimension_id.h"
#include "persistence/nbt_tag.h"
#include "persistence/region_cache.h"
#include "platform/fs.h"

namespace loam {

// The region caches of one opened world folder behind the one mutex that every read through them
// holds. Shared with the chunk reader threads; the session lock keeps weak references to it.
struct WorldStorage {
  std::mutex mutex;
  RegionCaches caches;
};

class SessionLock;
struct ReadTicket;
class CommittedRead;

namespace level_dat {

struct LevelDat {
  std::int32_t data_version = 0;
  NbtRoot root;  // the whole document, not only its `Data`
};

// Reads and checks the shape of `level.dat` in the world folder; the version itself is the caller's
// to judge.
Result<LevelDat> read(const std::filesystem::path& world_folder);

}  // namespace level_dat

inline constexpr std::string_view kWorldInUseMessage = "world is already in use";

// Opens `session.lock` in the world folder (created empty when missing, never written) and locks it
// for as long as the returned file stays open. A lock held elsewhere, in this process too, gives
// the kind `WorldInUse`.
Result<platform::File> lock_session_file(const std::filesystem::path& world_folder);

// Whether another holder has the world's `session.lock` now: the lock is taken and let go at once.
// A world without the file is free; nothing is created.
bool session_lock_held_elsewhere(const std::filesystem::path& world_folder);

// The held `session.lock` of one world folder, shared by the handle, the streaming threads and
// pending read tickets; the lock goes with the last reference.
class SessionLock {
 public:
  // Only `acquire` builds a lock; the constructor is public for `Shared<SessionLock>::make`.
  struct Token {
    explicit Token() = default;
  };
  SessionLock(Token, std::filesystem::path path, platform::File file);
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;
  ~SessionLock();

  static Result<Shared<SessionLock>> acquire(const std::filesystem::path& world_folder);
  static void unlock_and_close(platform::File& file);

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t epoch() const { return epoch_.load(std::memory_order_acquire); }
  bool write_flag() const { return write_flag_.load(std::memory_order_acquire); }

  // Remembers a storage block opened under this lock, forgetting the ones already gone.
  void register_storage(const std::shared_ptr<WorldStorage>& storage) const;

  // This program never writes a world; these are the steps a writer takes, so that readers can be
  // shown to back off. The flag and the epoch change only under the write mutex.
  void mark_write_started() const;
  void mark_write_finished() const;

 private:
  friend Result<CommittedRead> commit_read(const ReadTicket& ticket);

  std::filesystem::path path_;
  platform::File file_;
  // Read without a mutex by the read guards and the guarded loads; written (by a future writer)
  // only while `write_mutex_` is held.
  mutable std::atomic<std::uint64_t> epoch_{0};
  mutable std::atomic<bool> write_flag_{false};
  mutable std::mutex write_mutex_;
  mutable std::mutex storages_mutex_;
  mutable std::vector<std::weak_ptr<WorldStorage>> storages_;
};

// A read of the shared world state in progress: the lock and the write epoch when it began.
struct ReadTicket {
  Shared<SessionLock> lock;
  std::uint64_t epoch = 0;
};

// Held while a finished read is applied: no write can start or finish until it is released.
class CommittedRead {
 public:
  CommittedRead(Shared<SessionLock> lock, std::unique_lock<std::mutex> guard)
      : lock_(std::move(lock)), guard_(std::move(guard)) {}
  void release() { guard_.unlock(); }

 private:
  Shared<SessionLock> lock_;  // declared first so that the mutex outlives the guard
  std::unique_lock<std::mutex> guard_;
};

inline constexpr std::string_view kWriteInProgressMessage = "world write is in progress";

// The read guards: a reader takes a ticket before it reads, may test it while reading, and commits
// before it applies its result. `WorldHandle` offers them under its own name.
Result<ReadTicket> begin_read(const Shared<SessionLock>& lock);
bool read_is_current(const ReadTicket& ticket);
Result<CommittedRead> commit_read(const ReadTicket& ticket);

// An opened world folder. Moved, not copied: its level record, storage and lock are shared with
// the session and the streaming threads, and the folder stays locked until the last lock reference goes.
struct WorldHandle {
  DimensionId dimension;
  std::filesystem::path path;  // canonical
  Shared<NbtRoot> level;       // the whole `level.dat` document, never changed after open
  std::shared_ptr<WorldStorage> storage;
  std::optional<Shared<SessionLock>> lock;
  std::int32_t data_version = kWorldDataVersion;

  WorldHandle(DimensionId dimension, std::filesystem::path path, Shared<NbtRoot> level,
              std::shared_ptr<WorldStorage> storage, std::optional<Shared<SessionLock>> lock);
  WorldHandle(const WorldHandle&) = delete;
  WorldHandle& operator=(const WorldHandle&) = delete;
  WorldHandle(WorldHandle&&) noexcept = default;
  WorldHandle& operator=(WorldHandle&&) noexcept = default;

  // Opens a world for play: always with its `session.lock` taken.
  static Result<WorldHandle> open_for_play(const std::filesystem::path& folder, DimensionId dimension);
  static Result<WorldHandle> open(const std::filesystem::path& folder, DimensionId dimension, bool take_lock);

  static Result<ReadTicket> begin_read(const Shared<SessionLock>& lock) { return loam::begin_read(lock); }
  static bool read_is_current(const ReadTicket& ticket) { return loam::read_is_current(ticket); }
  static Result<CommittedRead> commit_read(const ReadTicket& ticket) { return loam::commit_read(ticket); }

  // Selects the dimension whose storage folders are read; another dimension closes every cached
  // region file.
  void set_dimension(DimensionId id);
};

}  // namespace loam
