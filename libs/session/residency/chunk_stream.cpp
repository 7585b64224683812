/*
 * Keeps the chunks round the player, and those of a secondary window, flowing from the reader
 * threads into the game. Each update compares the wanted area with what the stream remembers,
 * takes replies, checks what became of earlier deliveries and sends new requests, without waiting
 * for the reader. A chunk moves from in_flight to installed to held; known_absent and the two
 * retry maps keep it from being asked for again too early. The reader shares only the channels and
 * the published area, so the other bookkeeping belongs to the thread that calls update.
 */
#include "session/residency/chunk_stream.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <tuple>
#include <utility>
#include <variant>

#include "platform/fs.h"
#include "platform/repeated_lines.h"
#include "platform/thread.h"

namespace loam {

ChunkStream& ChunkStream::operator=(ChunkStream&& other) noexcept {
  if (this != &other) {
    // The old reader has to see the closed flag through the old `shared` and be joined before
    // those members are overwritten.
    close();
    read_epoch = std::move(other.read_epoch);
    replies = std::move(other.replies);
    requests = std::move(other.requests);
    wanted_order = std::move(other.wanted_order);
    secondary_area = std::move(other.secondary_area);
    shared = std::move(other.shared);
    cursor = other.cursor;
    in_flight = std::move(other.in_flight);
    installed = std::move(other.installed);
    known_absent = std::move(other.known_absent);
    terrain_retries = std::move(other.terrain_retries);
    entity_retries = std::move(other.entity_retries);
    failures_told = std::move(other.failures_told);
    world = std::move(other.world);
    player_chunk = other.player_chunk;
    radius = other.radius;
    held = std::move(other.held);
    drop_scan_next = other.drop_scan_next;
    updates = other.updates;
    reader = std::move(other.reader);
  }
  return *this;
}

void ChunkStream::close() {
  // The flag goes first: the reader tests it before serving what is still queued.
  if (shared) shared->closed.store(true, std::memory_order_release);
  // Dropping the sender disconnects the channel, which ends a reader that is waiting for its next
  // request. It must come before the join.
  requests.reset();
  // What the reader holds it holds by value, but the stream is not over while it still reads a file
  // of the world: the world's owner may write or let go of the folder next. A read ends by itself.
  if (reader.joinable()) reader.join();
}

// False until the first area has been computed, and again after reset_learnt.
bool ChunkStream::in_main_square(ChunkPos chunk) const {
  return player_chunk && ChunkWindow{*player_chunk, radius}.holds(chunk);
}

bool ChunkStream::wanted(ChunkPos chunk) const { return in_main_square(chunk) || window_holds(secondary_area, chunk); }

namespace chunk_stream {
namespace {

constexpr StreamClock::duration kParkedEntityDelay = std::chrono::seconds(5);

// What a thread body is started with: the function the platform takes must be copyable, the
// channel ends are not.
struct ReaderStart {
  // Mutable because the thread body reaches them through a shared handle and moves them out, so
  // one ReaderStart serves a single run of the body.
  mutable std::optional<ChunkReaderContext> context;
  mutable Receiver<ChunkRequest> requests;
  mutable Sender<ChunkReply> replies;
  Shared<ChunkReaderShared> shared;
  std::size_t workers = 1;
};

// Clearing player_chunk makes the next comparison in update see a change, so the area is
// recomputed and published again. Chunks in flight, installed or held stay recorded.
void reset_learnt(ChunkStream& s) {
  s.known_absent.clear();
  s.terrain_retries.clear();
  s.entity_retries.clear();
  s.cursor = 0;
  s.player_chunk.reset();
}

// True only when a slot exists and is wanted; a chunk without slots is not parked. The POI slot
// counts only while its source is unedited.
bool entities_parked(const StreamHooks& game, ChunkPos p) {
  const EntitySlot* primary = game.chunk_entry_primary(p.x, p.z);
  if (primary && primary->is_wanted()) return true;
  if (!game.poi_source_unedited(p.x, p.z)) return false;
  const PoiSlot* secondary = game.chunk_entry_secondary(p.x, p.z);
  return secondary && secondary->is_wanted();
}

// Unlike entities_parked, a chunk with no slot at all counts as missing here, because this is
// asked after a delivery that should have filled it.
bool entities_missing(const StreamHooks& game, ChunkPos p) {
  const EntitySlot* primary = game.chunk_entry_primary(p.x, p.z);
  if (!primary || primary->is_wanted()) return true;
  if (!game.poi_source_unedited(p.x, p.z)) return false;
  const PoiSlot* secondary = game.chunk_entry_secondary(p.x, p.z);
  return !secondary || secondary->is_wanted();
}

void retry(std::map<ChunkPos, StreamRetry>& retries, ChunkPos p, StreamClock::time_point now) {
  const auto it = retries.find(p);
  const std::optional<StreamRetry> previous = it == retries.end() ? std::nullopt : std::optional(it->second);
  retries.insert_or_assign(p, back_off(previous, now));
}

// An unreadable part is not delivered: the game goes on wanting it, and the stream reads it again.
template <typename Slot, typename Document>
std::optional<Slot> delivered(ReadSidePart<Document> part) {
  switch (part.state) {
    case ReadSidePart<Document>::State::NoneStored: return Slot::absent();
    case ReadSidePart<Document>::State::Data: return Slot{Slot::State::Present, std::move(part.data)};
    case ReadSidePart<Document>::State::Unreadable: break;
  }
  return std::nullopt;
}

// A delivery with all four parts empty tells the game that nothing is stored at this position.
void push_absent(StreamHooks& game, ChunkPos p, const std::optional<ReadTicket>& ticket) {
  game.queue_chunk_delivery(p.x, p.z, std::nullopt, std::nullopt, std::nullopt, std::nullopt, ticket);
}

// Step 2: the game's stale refusals, and the held chunks it no longer knows.
std::set<ChunkPos> take_dropped(ChunkStream& s, StreamHooks& game) {
  std::set<ChunkPos> dropped = game.take_stream_notices();
  if (!s.held.empty()) {
    auto it = s.drop_scan_next ? s.held.lower_bound(*s.drop_scan_next) : s.held.begin();
    // The total is taken before anything is erased and each look erases at most one chunk, so
    // `held` cannot run empty while looks remain. With 10 chunks and a budget of 4, successive
    // calls would look at 1 to 4, 5 to 8, then 9, 10, 1 and 2.
    for (std::size_t looked = 0, total = s.held.size(); looked < std::min(kDropScanBudget, total); ++looked) {
      if (it == s.held.end()) it = s.held.begin();
      if (!game.chunk_known(it->x, it->z)) {
        dropped.insert(*it);
        it = s.held.erase(it);
      } else {
        ++it;
      }
    }
    // A position is kept rather than an iterator, since `held` changes between updates;
    // lower_bound finds the next chunk even when this one is gone.
    s.drop_scan_next = it == s.held.end() ? std::nullopt : std::optional(*it);
  }
  return dropped;
}

// Step 4, when the player's chunk or the secondary area changed.
Result<void> recompute_area(ChunkStream& s, StreamHooks& game, ChunkPos player,
                            const std::optional<ChunkWindow>& secondary, const std::optional<ReadTicket>& ticket,
                            StreamClock::time_point now) {
  // Must be read before player_chunk is overwritten below.
  const bool centre_changed = s.player_chunk != player;
  s.cursor = 0;
  s.player_chunk = player;
  s.secondary_area = secondary;
  // Published before any request for the new area is sent, so the reader can skip queued requests
  // that fell out of it and does not skip the new ones.
  s.shared->publish(StreamArea{secondary, player, s.radius});
  s.wanted_order = wanted_order(player, s.radius);

  // Tests against the area just set above. Chunks in flight or installed are not pruned here:
  // take_reply and check_installed drop the unwanted ones when their turn comes.
  const auto unwanted = [&](ChunkPos p) { return !s.wanted(p); };
  std::erase_if(s.known_absent, unwanted);
  std::erase_if(s.entity_retries, [&](const auto& entry) { return unwanted(entry.first); });
  std::erase_if(s.terrain_retries, [&](const auto& entry) { return unwanted(entry.first); });
  std::erase_if(s.held, unwanted);
  std::erase_if(s.failures_told, [&](const auto& told) { return unwanted(told.second); });
  s.drop_scan_next.reset();

  for (const ChunkPos& p : s.wanted_order) {
    // A retry that is already scheduled keeps its time and its attempt count.
    if (!s.entity_retries.contains(p) && entities_parked(game, p))
      s.entity_retries.emplace(p, StreamRetry{now + kParkedEntityDelay, 0});
  }

  if (centre_changed) game.set_stream_centre(ChunkWindow{player, s.radius});
  game.set_secondary_stream_area(secondary);

  const LoadedWorld* world = game.published_world();
  if (!world) return fail("streamed session has no loaded world");
  // Absences learnt earlier are told again for the new square without another read, except where
  // the world already lists the chunk as requested.
  for (const ChunkPos& p : s.wanted_order) {
    if (s.known_absent.contains(p) && !world->requested_chunks.contains(p)) push_absent(game, p, ticket);
  }
  return {};
}

// A broken region file fails every chunk of it alike: its chunks make one line, with their number.
void tell_failure(ChunkReadKind kind, ChunkPos p, const std::string& error) {
  // A region is 32 chunks wide and the shift rounds down: chunk 33 falls in region 1, chunk -1 in
  // region -1.
  const std::int32_t region_x = p.x >> 5, region_z = p.z >> 5;
  platform::gather_stderr_lines(
      fmt::format("{} {} {} {}", static_cast<int>(kind), region_x, region_z, error), [=](std::uint64_t count) {
        if (count == 1) return fmt::format("Could not load chunk {}, {}: {}", p.x, p.z, error);
        return fmt::format("Could not load {} chunks of region file r.{}.{}.tda: {}", count, region_x, region_z, error);
      });
}

void take_reply(ChunkStream& s, StreamHooks& game, ChunkReply reply, StreamClock::time_point now) {
  const ChunkPos p{reply.x, reply.z};
  // Comes before every early return; a chunk left in in_flight would not be requested again.
  s.in_flight.erase(p);
  if (reply.skipped || !s.wanted(p)) return;
  // The world's files may have changed since this was read, so the content is dropped unseen.
  if (reply.ticket && !WorldHandle::read_is_current(*reply.ticket)) return;

  if (ChunkFailed* failure = std::get_if<ChunkFailed>(&reply.outcome)) {
    if (reply.kind == ChunkReadKind::SideData) {
      retry(s.entity_retries, p, now);
    } else if (game.chunk_known_or_queued(p.x, p.z)) {
      // The game got the terrain some other way, so the failed read needs no second try.
      s.terrain_retries.erase(p);
    } else {
      retry(s.terrain_retries, p, now);
    }
    // One report for each kind and chunk, however often the retry fails; a successful load or
    // leaving the area allows a new one.
    if (s.failures_told.emplace(reply.kind, p).second) tell_failure(reply.kind, p, failure->error);
  } else if (ChunkLoaded* loaded = std::get_if<ChunkLoaded>(&reply.outcome)) {
    s.failures_told.erase({reply.kind, p});
    std::optional<LoadedWorld> terrain;
    // A side-data read brings no terrain, and the empty field leaves what the game holds alone.
    if (reply.kind == ChunkReadKind::Terrain) terrain = std::move(loaded->terrain);
    game.queue_chunk_delivery(p.x, p.z, std::move(terrain), delivered<EntitySlot>(std::move(reply.entities)),
                              delivered<PoiSlot>(std::move(reply.poi)), std::move(loaded->heightmaps),
                              std::move(reply.ticket));
    // Handed over, but not yet taken in: check_installed settles it once the chunk has left the
    // game's queue.
    s.installed.insert(p);
  } else if (reply.kind == ChunkReadKind::Terrain) {
    // Remembered so that later passes do not ask again, until the chunk is dropped, leaves the
    // area or the epoch changes. Only chunks of the main square are reported to the game.
    s.terrain_retries.erase(p);
    s.known_absent.insert(p);
    if (s.in_main_square(p)) push_absent(game, p, reply.ticket);
  }
}

// Step 6: what became of the chunks handed to the game that left its queue since.
void check_installed(ChunkStream& s, StreamHooks& game, StreamClock::time_point now) {
  if (s.installed.empty()) return;
  const std::set<ChunkPos> queued = game.queued_delivery_chunks();
  for (auto it = s.installed.begin(); it != s.installed.end();) {
    if (queued.contains(*it)) {
      ++it;
      continue;
    }
    const ChunkPos p = *it;
    it = s.installed.erase(it);
    if (!s.wanted(p)) continue;
    // It left the queue without becoming known, so the game did not keep it; the terrain is read
    // again after a delay.
    if (!game.chunk_known(p.x, p.z)) {
      retry(s.terrain_retries, p, now);
      continue;
    }
    s.terrain_retries.erase(p);
    s.held.insert(p);
    // This is where an unreadable side part gets its retry: it was not delivered, so its slot is
    // still wanted or lacking.
    if (entities_missing(game, p)) {
      retry(s.entity_retries, p, now);
    } else {
      s.entity_retries.erase(p);
    }
  }
}

// Walks the wanted order from `start` and queues what is neither absent, backing off nor under
// way. Being in order, the nearest chunks get the room in the channel first.
Result<void> send_requests(ChunkStream& s, StreamHooks& game, std::size_t start,
                           const std::optional<ReadTicket>& ticket, StreamClock::time_point now) {
  for (std::size_t i = start; i < s.wanted_order.size(); ++i) {
    const ChunkPos p = s.wanted_order[i];
    if (s.known_absent.contains(p)) continue;
    if (const auto it = s.terrain_retries.find(p); it != s.terrain_retries.end() && it->second.due > now) continue;
    if (s.in_flight.contains(p) || s.installed.contains(p)) continue;
    const auto entity = s.entity_retries.find(p);
    const bool entity_due = entity != s.entity_retries.end() && entity->second.due <= now;
    const bool has_terrain = game.chunk_known_or_queued(p.x, p.z);
    if (has_terrain && !entity_due) continue;
    if (!s.requests) return fail("chunk reader is closed");
    // Entities that are due without terrain in the game need the full read, which brings the side
    // documents along.
    const ChunkReadKind kind = entity_due && has_terrain ? ChunkReadKind::SideData : ChunkReadKind::Terrain;
    const auto sent = s.requests->try_send(ChunkRequest{p.x, p.z, ticket, kind});
    if (!sent) {
      // A full channel is the normal end of a pass. The chunk was not marked in flight, so a later
      // pass offers it again.
      if (sent.error() == TrySendError::Full) return {};
      return fail("chunk reader stopped unexpectedly");
    }
    s.in_flight.insert(p);
  }
  return {};
}

}  // namespace

// Works in 64 bits so that centre plus radius cannot overflow, then clips to the supported chunk
// range; a square wholly outside it gives an empty order.
std::vector<ChunkPos> wanted_order(ChunkPos centre, std::uint32_t radius) {
  const std::int64_t r = radius;
  const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{centre.x} - r, kMinStreamChunk);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{centre.x} + r, kMaxStreamChunk);
  const std::int64_t z0 = std::max<std::int64_t>(std::int64_t{centre.z} - r, kMinStreamChunk);
  const std::int64_t z1 = std::min<std::int64_t>(std::int64_t{centre.z} + r, kMaxStreamChunk);
  std::vector<ChunkPos> order;
  if (x0 > x1 || z0 > z1) return order;
  order.reserve(static_cast<std::size_t>((x1 - x0 + 1) * (z1 - z0 + 1)));
  for (std::int64_t z = z0; z <= z1; ++z)
    for (std::int64_t x = x0; x <= x1; ++x)
      order.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)});
  const auto key = [&](ChunkPos p) {
    const std::int64_t dx = std::int64_t{p.x} - centre.x;
    const std::int64_t dz = std::int64_t{p.z} - centre.z;
    // Orders by square ring first, then by squared distance: offset (3, 3) in ring 3 comes before
    // (4, 0) in ring 4, although its distance is 18 against 16. The final z and x leave no ties,
    // so the result is the same on each run.
    return std::tuple(std::max(dx < 0 ? -dx : dx, dz < 0 ? -dz : dz), dx * dx + dz * dz, p.z, p.x);
  };
  std::sort(order.begin(), order.end(), [&](ChunkPos a, ChunkPos b) { return key(a) < key(b); });
  return order;
}

// The delay doubles from 5 seconds to a ceiling: attempts 0, 1, 2, 3 and 4 give 5, 10, 20, 40 and
// 80 seconds, and later ones stay at 80. The counter stops at its maximum instead of wrapping back
// to short delays.
StreamRetry back_off(const std::optional<StreamRetry>& previous, StreamClock::time_point now) {
  std::uint32_t attempts = 0;
  if (previous) attempts = previous->attempts == UINT32_MAX ? UINT32_MAX : previous->attempts + 1;
  const std::chrono::seconds delay(5LL << std::min<std::uint32_t>(attempts, 4));
  return StreamRetry{now + delay, attempts};
}

Result<ChunkStream> start_chunk_reader(const WorldHandle& world, BlockStateDefaults defaults, std::uint32_t radius,
                                       std::set<ChunkPos> world_absent, std::optional<SpawnHeightmapContext> heightmaps,
                                       const ThreadSpawner& spawn, std::size_t workers,
                                       std::shared_ptr<chunk_nbt::StreamRegistries> registries) {
  std::optional<std::uint64_t> epoch;
  // A world that cannot be read right now makes the start fail, before any thread exists.
  if (world.lock) epoch = LOAM_TRY(WorldHandle::begin_read(*world.lock)).epoch;

  auto [request_sender, request_receiver] = make_channel<ChunkRequest>(request_capacity(workers));
  auto [reply_sender, reply_receiver] = make_channel<ChunkReply>(0);
  Shared<ChunkReaderShared> shared = Shared<ChunkReaderShared>::make();

  WorldHandle own(world.dimension, world.path, world.level, world.storage, world.lock);
  // Set separately because the constructor call above does not take it.
  own.data_version = world.data_version;
  Shared<ReaderStart> start = Shared<ReaderStart>::make(
      ReaderStart{ChunkReaderContext{std::move(own), std::move(defaults), std::move(heightmaps), std::move(registries)},
                  std::move(request_receiver), std::move(reply_sender), shared, workers});
  ChunkStream stream;
  try {
    stream.reader = spawn(kChunkReaderThread, [start](std::stop_token) {
      // Moved into the body so that the context and the channel ends live only as long as the
      // reader runs. When it returns, its reply sender goes too, and update sees the disconnect.
      ChunkReaderContext context = std::move(*start->context);
      start->context.reset();
      chunk_reader_main(std::move(context), std::move(start->requests), std::move(start->replies), start->shared,
                        start->workers);
    });
  } catch (const std::system_error& error) {
    return std::unexpected(Error::msg(error.what()).context("cannot start the chunk reader thread"));
  }

  // With the epoch of the start recorded, the first update forgets nothing unless the world was
  // written in between.
  stream.read_epoch = epoch;
  stream.replies = std::move(reply_receiver);
  stream.requests = std::move(request_sender);
  stream.shared = std::move(shared);
  stream.world = world.lock;
  stream.radius = std::max<std::uint32_t>(radius, 1);
  // The caller's list of absent chunks counts only for a world without a lock; otherwise absences
  // are learnt by reading.
  if (!world.lock) stream.known_absent = std::move(world_absent);
  return stream;
}

Result<ChunkStream> start_chunk_reader(const WorldHandle& world, BlockStateDefaults defaults, std::uint32_t radius,
                                       std::set<ChunkPos> world_absent,
                                       std::optional<SpawnHeightmapContext> heightmaps) {
  return start_chunk_reader(world, std::move(defaults), radius, std::move(world_absent), std::move(heightmaps),
                            platform::spawn_named, chunk_nbt::default_area_workers());
}

// One step of the stream, called again and again. The order matters: the area is settled before
// replies are judged against it, and replies are taken before the requests that depend on them.
Result<void> update(ChunkStream& s, StreamHooks& game, StreamClock::time_point now) {
  // 1. A world write in progress pauses streaming; a new epoch forgets what the folder taught.
  std::optional<ReadTicket> ticket;
  if (s.world) {
    Result<ReadTicket> read = WorldHandle::begin_read(*s.world);
    // Not an error: the whole step is left out, and replies wait in their channel until a later
    // call.
    if (!read) return {};
    if (s.read_epoch != read->epoch) {
      reset_learnt(s);
      s.read_epoch = read->epoch;
    }
    ticket = std::move(*read);
  } else if (s.read_epoch) {
    // The world handle is gone but an epoch is still recorded, so what was learnt under it no
    // longer holds.
    reset_learnt(s);
    s.read_epoch.reset();
  }

  ++s.updates;
  // 2. Dropped chunks.
  const std::set<ChunkPos> dropped = take_dropped(s, game);
  for (const ChunkPos& p : dropped) {
    s.known_absent.erase(p);
    s.terrain_retries.erase(p);
    s.installed.erase(p);
    // The terrain is still there, so only the side documents are due, and at once.
    if (game.chunk_known(p.x, p.z)) s.entity_retries.insert_or_assign(p, StreamRetry{now, 0});
  }

  // 3, 4. The player's chunk and the wanted area.
  const std::optional<ChunkPos> player = game.player_chunk();
  if (!player) return fail("player is outside the supported block coordinate range");
  const std::optional<ChunkWindow> secondary = game.respawn_stream_chunk();
  bool changed = false;
  if (s.player_chunk != player || s.secondary_area != secondary) {
    LOAM_TRY(recompute_area(s, game, *player, secondary, ticket, now));
    changed = true;
  }

  // 5. Replies.
  for (;;) {
    std::expected<ChunkReply, TryRecvError> reply = s.replies.try_recv();
    if (!reply) {
      if (reply.error() == TryRecvError::Disconnected) return fail("chunk reader stopped unexpectedly");
      break;
    }
    changed = true;
    take_reply(s, game, std::move(*reply), now);
  }

  // 6, 7.
  check_installed(s, game, now);
  // Chunks that became known by another way than a delivery of this stream need no terrain retry
  // either.
  std::erase_if(s.terrain_retries, [&](const auto& entry) { return game.chunk_known(entry.first.x, entry.first.z); });

  // 8. Decide whether anything can be sent, and from where.
  const auto idle = [&](ChunkPos p) {
    return !s.in_flight.contains(p) && !s.installed.contains(p) && !s.known_absent.contains(p);
  };
  const bool entity_due = std::ranges::any_of(s.entity_retries, [&](const auto& entry) {
    // A chunk whose terrain is itself waiting for a retry does not count, since its entities come
    // with that read.
    return entry.second.due <= now && idle(entry.first) && !s.terrain_retries.contains(entry.first);
  });
  const bool terrain_due = std::ranges::any_of(s.terrain_retries, [&](const auto& entry) {
    return entry.second.due <= now && idle(entry.first) && !game.chunk_known_or_queued(entry.first.x, entry.first.z);
  });
  // With nothing changed or due, the scan is skipped. Requests held back by a full channel are not
  // forgotten: the replies to those queued set `changed`.
  if (entity_due || terrain_due || changed || !dropped.empty()) {
    // A dropped chunk may lie behind the cursor, which would otherwise pass it over.
    if (!dropped.empty()) s.cursor = 0;
    // 9. The cursor passes what needs nothing.
    while (s.cursor < s.wanted_order.size()) {
      const ChunkPos p = s.wanted_order[s.cursor];
      // Stops at the first chunk that is unknown and has no absence or retry recorded. Chunks
      // waiting for a retry are passed because their due time triggers a scan of its own.
      if (!s.known_absent.contains(p) && !s.terrain_retries.contains(p) && !game.chunk_known(p.x, p.z)) break;
      ++s.cursor;
    }
    // 10.
    const std::size_t start = entity_due || terrain_due ? 0 : static_cast<std::size_t>(s.cursor);
    LOAM_TRY(send_requests(s, game, start, ticket, now));
  }

  // 11.
  for (const std::string& text : game.take_diagnostics())
    platform::write_stderr_line(fmt::format("Could not attach streamed {}", text));
  return {};
}

Result<void> update(ChunkStream& stream, StreamHooks& game) { return update(stream, game, StreamClock::now()); }

}  // namespace chunk_stream
}  // namespace loam
