/*
 * Opens a world folder: takes its session.lock if asked, checks that level.dat has the expected
 * version, and returns a handle that shares the level, the storage and the lock. Reads of shared
 * state are optimistic: begin_read notes the write epoch, and commit_read takes the write mutex
 * and refuses the result if the epoch has moved. mark_write_finished moves the epoch, so tickets
 * taken before the end of a write become stale.
 */
#include "persistence/world.h"

#include <fmt/format.h>

#include "persistence/input_file.h"
#include "persistence/nbt_file.h"
#include "persistence/pending_marker.h"

namespace loam {

Result<level_dat::LevelDat> level_dat::read(const std::filesystem::path& world_folder) {
  const std::filesystem::path file = world_folder / "level.dat";
  auto opened = InputFile::open(file);
  if (!opened) return std::unexpected(std::move(opened).error().context(fmt::format("cannot open {}", file.string())));
  auto root = nbt_file::read_gzip_file(std::move(*opened));
  if (!root) return std::unexpected(std::move(root).error().context(fmt::format("invalid {}", file.string())));
  // `compound_get` is asked only once the root is known to be a compound; a root of another type
  // gives the same message as a missing "Data".
  const NbtTag* data = root->tag.compound() ? root->tag.compound_get("Data") : nullptr;
  if (data == nullptr) return fail("level.dat is missing Data compound");
  const NbtTag* version = data->compound_get("DataVersion");
  // The tag must be a 32-bit integer; a short or a long with the same number is refused.
  const auto* version_int = version ? version->get_if<std::int32_t>() : nullptr;
  if (version_int == nullptr) return fail("level.dat is missing integer DataVersion");
  // `version_int` points into `*root`. Braced initializers are evaluated from left to right, so
  // the number is copied out before the document is moved; the order must stay.
  return LevelDat{*version_int, std::move(*root)};
}

Result<platform::File> lock_session_file(const std::filesystem::path& world_folder) {
  const std::filesystem::path lock_path = world_folder / "session.lock";
  // A link could point the lock at any file of the player's; only a plain file is taken.
  if (auto attributes = platform::entry_attributes_no_follow(lock_path); attributes && attributes->has_value()) {
    if ((*attributes)->is_directory || (*attributes)->is_link) return fail("session.lock must be an ordinary file");
  }
  auto file = platform::File::open_read_write_create(lock_path);
  if (!file) return std::unexpected(std::move(file).error().context("session.lock cannot be locked"));
  // A lock held by someone else gets the kind WorldInUse, which session_lock_held_elsewhere relies
  // on; other failures keep the general message.
  if (auto locked = file->try_lock_exclusive(); !locked) {
    file->close();
    if (locked.error().is(ErrorKind::FileLocked))
      return std::unexpected(std::move(locked).error().context(std::string(kWorldInUseMessage), ErrorKind::WorldInUse));
    return std::unexpected(std::move(locked).error().context("session.lock cannot be locked"));
  }
  return std::move(*file);
}

bool session_lock_held_elsewhere(const std::filesystem::path& world_folder) {
  auto attributes = platform::entry_attributes_no_follow(world_folder / "session.lock");
  // lock_session_file would create a missing file, so it is called only when a regular one is
  // already there.
  if (!attributes || !attributes->has_value() || !(*attributes)->is_regular) return false;
  Result<platform::File> file = lock_session_file(world_folder);
  if (file) {
    SessionLock::unlock_and_close(*file);
    return false;
  }
  // Only a lock conflict counts as held; a file that fails to open for another reason gives false.
  return file.error().is(ErrorKind::WorldInUse);
}

SessionLock::SessionLock(Token, std::filesystem::path path, platform::File file)
    : path_(std::move(path)), file_(std::move(file)) {}

SessionLock::~SessionLock() { unlock_and_close(file_); }

Result<Shared<SessionLock>> SessionLock::acquire(const std::filesystem::path& world_folder) {
  std::filesystem::path copy = world_folder;
  platform::File file = LOAM_TRY(lock_session_file(world_folder));
  return Shared<SessionLock>::make(Token{}, std::move(copy), std::move(file));
}

// Does nothing for a file that is not open, so a second call on the same file is harmless.
void SessionLock::unlock_and_close(platform::File& file) {
  if (!file.is_open()) return;
  (void)file.unlock();  // closing releases the lock as well; the explicit unlock only makes it prompt
  file.close();
}

// The references are weak, so the lock does not keep a closed world's caches alive. Dropping
// expired ones on each call keeps the list from growing with every world opened.
void SessionLock::register_storage(const std::shared_ptr<WorldStorage>& storage) const {
  std::lock_guard guard(storages_mutex_);
  std::erase_if(storages_, [](const std::weak_ptr<WorldStorage>& entry) { return entry.expired(); });
  storages_.emplace_back(storage);
}

// The flag is tested on both sides of the epoch load. A write that starts after the first test and
// is still running is caught by the second; one that has also finished by then has already raised
// the epoch.
Result<ReadTicket> begin_read(const Shared<SessionLock>& lock) {
  if (lock->write_flag()) return fail(std::string(kWriteInProgressMessage));
  const std::uint64_t epoch = lock->epoch();
  if (lock->write_flag()) return fail(std::string(kWriteInProgressMessage));
  return ReadTicket{lock, epoch};
}

// Takes no mutex, so the answer can be outdated at once. It serves to drop a read early; applying
// a result still needs commit_read.
bool read_is_current(const ReadTicket& ticket) { return ticket.lock->epoch() == ticket.epoch; }

Result<CommittedRead> commit_read(const ReadTicket& ticket) {
  // The mutex is taken before the epoch is compared and then passes to the CommittedRead, so the
  // epoch cannot move between the test and the use of the result.
  std::unique_lock guard(ticket.lock->write_mutex_);
  if (ticket.lock->epoch() != ticket.epoch) return fail("world read result is stale");
  return CommittedRead(ticket.lock, std::move(guard));
}

}  // namespace loam

namespace loam {

// Waits for the mutex, so a write cannot be marked as started while a CommittedRead is still held.
void SessionLock::mark_write_started() const {
  std::lock_guard guard(write_mutex_);
  write_flag_.store(true, std::memory_order_release);
}

void SessionLock::mark_write_finished() const {
  std::lock_guard guard(write_mutex_);
  // The epoch must rise before the flag is cleared. If a write ends at epoch 4, a reader that sees
  // the cleared flag also sees 5; in the other order it could take a ticket for 4 that is stale at
  // once.
  epoch_.fetch_add(1, std::memory_order_acq_rel);
  write_flag_.store(false, std::memory_order_release);
}

}  // namespace loam

namespace loam {

// The parameters have the members' names: inside the parentheses of each initializer the name
// means the parameter, so the arguments are moved into the members.
WorldHandle::WorldHandle(DimensionId dimension, std::filesystem::path path, Shared<NbtRoot> level,
                         std::shared_ptr<WorldStorage> storage, std::optional<Shared<SessionLock>> lock)
    : dimension(std::move(dimension)),
      path(std::move(path)),
      level(std::move(level)),
      storage(std::move(storage)),
      lock(std::move(lock)) {}

Result<WorldHandle> WorldHandle::open_for_play(const std::filesystem::path& folder, DimensionId dimension) {
  return open(folder, std::move(dimension), true);
}

Result<WorldHandle> WorldHandle::open(const std::filesystem::path& folder, DimensionId dimension, bool take_lock) {
  auto canonical = platform::canonical_path(folder);
  if (!canonical)
    return std::unexpected(
        std::move(canonical).error().context(fmt::format("cannot open world directory {}", folder.string())));
  if (!platform::is_directory_path(*canonical)) return fail("world path is not a directory");

  std::optional<Shared<SessionLock>> lock;
  // Taken before the pending check and the level read, so both run under the lock. If a later step
  // fails, the local reference goes and the lock is released.
  if (take_lock) lock = LOAM_TRY(SessionLock::acquire(*canonical));
  LOAM_TRY(recovery::pending_check(*canonical));
  level_dat::LevelDat level = LOAM_TRY(level_dat::read(*canonical));
  // Older and newer versions are both refused, which is why the handle's `data_version` can keep
  // its default.
  if (level.data_version != kWorldDataVersion)
    return fail(fmt::format("unsupported world DataVersion {}; expected {}", level.data_version, kWorldDataVersion));

  auto storage = std::make_shared<WorldStorage>();
  if (lock) (*lock)->register_storage(storage);
  return WorldHandle(std::move(dimension), std::move(*canonical), Shared<NbtRoot>::make(std::move(level.root)),
                     std::move(storage), std::move(lock));
}

void WorldHandle::set_dimension(DimensionId id) {
  // Choosing the current dimension again keeps the cached region files open.
  if (id == dimension) return;
  dimension = std::move(id);
  // Reader threads use the same caches, so they are cleared only under the storage mutex.
  std::lock_guard guard(storage->mutex);
  storage->caches.clear();
}

}  // namespace loam
