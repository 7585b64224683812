/*
 * Tests the game's side of chunk streaming: what chunk_stream::update asks for, accepts, drops,
 * retries and reports. In most tests a StreamGame stands for the game and a Harness lets the test
 * play the reader. One round is then an update, taking the requests, replying and updating again,
 * and a delivery counts as known once install() has run. Times are passed in as offsets from t0,
 * so back-offs of many seconds cost no waiting. The last tests put the real reader behind the same
 * StreamGame and compare the stream of one reader thread with that of eight.
 */
#include "session/residency/chunk_stream.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/digest.h"
#include "persistence/storage.h"
#include "platform/repeated_lines.h"
#include "platform/testing/stderr_clock.h"
#include "platform/thread.h"
#include "testing/gated_spawner.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/varied_world.h"
#include "testing/wait.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using testing::error_of;

// Lies well past the clock's zero, so tests can also name moments before it, such as t0 - 100s.
const StreamClock::time_point t0 = StreamClock::time_point{} + 1000s;

// A game whose residency is a few sets: `install` plays the part of the game's tick taking its
// delivery queue.
class StreamGame final : public StreamHooks {
 public:
  // Keeps whether terrain and heightmaps came, not their contents. A delivery with no terrain,
  // entities or POI is how the stream announces that a chunk is absent from the world.
  struct Delivery {
    ChunkPos pos;
    bool terrain = false;
    std::optional<EntitySlot> entities;
    std::optional<PoiSlot> poi;
    bool heightmaps = false;
    std::optional<ReadTicket> ticket;
  };

  // Without a value the player has no chunk to stream around, and update ends with an error.
  std::optional<ChunkPos> player = ChunkPos{0, 0};
  std::optional<ChunkWindow> respawn;
  std::set<ChunkPos> known;
  // Deliveries not yet taken by install(). The list below keeps all of them, so tests can look at
  // what arrived after the queue has been emptied.
  std::vector<Delivery> queue;
  std::vector<Delivery> delivered;
  // Every delivery as text, the terrain's whole decoded content included (by its digest).
  std::vector<std::string> delivered_text;
  std::map<ChunkPos, EntitySlot> entity_slots;
  std::map<ChunkPos, PoiSlot> poi_slots;
  std::set<ChunkPos> notices;
  std::vector<std::string> diagnostics;
  // One entry for each call, so the size shows how often the stream wrote its centre and not just
  // where it is.
  std::vector<ChunkWindow> centres;
  std::vector<std::optional<ChunkWindow>> secondaries;
  // Without a world update fails; its requested_chunks records the absent chunks that were
  // announced.
  std::optional<LoadedWorld> world = LoadedWorld("voxelmoor:overworld");

  void install() {
    for (Delivery& d : queue) {
      if (d.terrain) known.insert(d.pos);
      if (d.entities) {
        entity_slots.insert_or_assign(d.pos, *d.entities);
      } else if (d.terrain) {
        // Terrain that came without its entities leaves the slot wanted, which the stream reads as
        // a reason to ask again. An entry already there is kept, since try_emplace does not
        // overwrite.
        entity_slots.try_emplace(d.pos, EntitySlot::wanted());
      }
      // POI data that did not come leaves no slot at all, unlike entities, so the lookup returns
      // null until a later delivery fills it.
      if (d.poi) poi_slots.insert_or_assign(d.pos, *d.poi);
      // An announcement of an absent chunk is remembered in the world. The stream checks this set
      // before it announces the same position again.
      if (!d.terrain && !d.entities && !d.poi && world) world->requested_chunks.insert(d.pos);
    }
    queue.clear();
  }
  // Known with both side documents settled.
  void settle(ChunkPos p) {
    known.insert(p);
    // Absent is a final answer, unlike a wanted or missing slot, so a settled chunk gives the
    // stream nothing to ask for.
    entity_slots.insert_or_assign(p, EntitySlot::absent());
    poi_slots.insert_or_assign(p, PoiSlot::absent());
  }

  std::optional<ChunkPos> player_chunk() const override { return player; }
  std::optional<ChunkWindow> respawn_stream_chunk() const override { return respawn; }
  bool chunk_known(std::int32_t x, std::int32_t z) const override { return known.contains({x, z}); }
  bool chunk_known_or_queued(std::int32_t x, std::int32_t z) const override {
    // Queued terrain counts as well. Otherwise a chunk delivered but not yet installed would be
    // requested a second time. Queued side data alone does not make a chunk known.
    return chunk_known(x, z) || std::ranges::any_of(queue, [&](const Delivery& d) {
             return d.terrain && d.pos == ChunkPos{x, z};
           });
  }
  const EntitySlot* chunk_entry_primary(std::int32_t x, std::int32_t z) const override {
    const auto it = entity_slots.find({x, z});
    // The pointer leads into the map and stays valid until that entry is erased; null means that
    // there is no slot.
    return it == entity_slots.end() ? nullptr : &it->second;
  }
  const PoiSlot* chunk_entry_secondary(std::int32_t x, std::int32_t z) const override {
    const auto it = poi_slots.find({x, z});
    return it == poi_slots.end() ? nullptr : &it->second;
  }
  bool poi_source_unedited(std::int32_t, std::int32_t) const override { return true; }
  void queue_chunk_delivery(std::int32_t x, std::int32_t z, std::optional<LoadedWorld> terrain,
                            std::optional<EntitySlot> entities, std::optional<PoiSlot> poi,
                            std::optional<SpawnHeightmaps> heightmaps, std::optional<ReadTicket> ticket) override {
    // A dash means the part was not delivered, which differs from a delivered slot that says
    // absent. The state is written as its number, so present entities read "1 present".
    const auto slot_text = [](const auto& slot) {
      if (!slot) return std::string("-");
      return fmt::format("{}{}", static_cast<int>(slot->state), slot->is_present() ? " present" : "");
    };
    // The terrain's text by its digest, so that a failure shows which delivery differs, not all of it.
    const std::string text = terrain ? testing::world_text(*terrain) : "";
    // Sixteen hex digits are the first eight bytes of the hash, enough to tell the few chunks of a
    // test apart.
    const std::string digest =
        terrain
            ? to_hex(sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))).substr(0, 16)
            : "-";
    // Written before the slots are moved into the delivery below; afterwards their contents would
    // be gone.
    delivered_text.push_back(fmt::format("{} {} terrain {} entities {} poi {} heightmaps {}", x, z, digest,
                                         slot_text(entities), slot_text(poi), heightmaps.has_value()));
    Delivery d{{x, z},         terrain.has_value(),    std::move(entities),
               std::move(poi), heightmaps.has_value(), std::move(ticket)};
    // Copied into the queue and then moved into the permanent list, so clearing the queue does not
    // touch the record.
    queue.push_back(d);
    delivered.push_back(std::move(d));
  }
  std::set<ChunkPos> queued_delivery_chunks() const override {
    std::set<ChunkPos> positions;
    // Announcements of absent chunks are left out, as they carry nothing that waits to be
    // installed.
    for (const Delivery& d : queue)
      if (d.terrain || d.entities || d.poi) positions.insert(d.pos);
    return positions;
  }
  // Taking empties the set, so each notice reaches the stream once. The diagnostics below work the
  // same way.
  std::set<ChunkPos> take_stream_notices() override { return std::exchange(notices, {}); }
  std::vector<std::string> take_diagnostics() override { return std::exchange(diagnostics, {}); }
  void set_stream_centre(ChunkWindow window) override { centres.push_back(window); }
  void set_secondary_stream_area(std::optional<ChunkWindow> window) override { secondaries.push_back(window); }
  const LoadedWorld* published_world() const override { return world ? &*world : nullptr; }
};

// A stream whose reader is the test: it takes the requests and writes the replies itself.
struct Harness {
  ChunkStream stream;
  Receiver<ChunkRequest> requests;
  Sender<ChunkReply> replies;
  StreamGame game;

  explicit Harness(std::uint32_t radius, std::optional<Shared<SessionLock>> lock = std::nullopt) {
    auto [request_sender, request_receiver] = make_channel<ChunkRequest>(kChunkRequestCapacity);
    // Made with 0, the channel lets a test send replies before anything receives them, with test
    // and stream on one thread.
    auto [reply_sender, reply_receiver] = make_channel<ChunkReply>(0);
    stream.requests = std::move(request_sender);
    stream.replies = std::move(reply_receiver);
    stream.shared = Shared<ChunkReaderShared>::make();
    stream.radius = radius;
    // The epoch is read before the lock is moved into the stream on the next line. Without a lock
    // there is no epoch, and replies carry no ticket.
    if (lock) stream.read_epoch = (*lock)->epoch();
    stream.world = std::move(lock);
    requests = std::move(request_receiver);
    replies = std::move(reply_sender);
  }

  Result<void> update(StreamClock::time_point now = t0) { return chunk_stream::update(stream, game, now); }
  // Drains what is waiting, up to the given number, and returns at once when the channel is empty
  // or closed. Taking requests is also what frees places in the channel for the next update.
  std::vector<ChunkRequest> take(std::size_t at_most = SIZE_MAX) {
    std::vector<ChunkRequest> taken;
    while (taken.size() < at_most) {
      auto r = requests.try_recv();
      if (!r) break;
      taken.push_back(std::move(*r));
    }
    return taken;
  }
  void reply(const ChunkRequest& r, ChunkOutcome outcome, EntityPart entities = {}, PoiPart poi = {}) {
    ChunkReply reply;
    reply.outcome = std::move(outcome);
    reply.entities = std::move(entities);
    reply.poi = std::move(poi);
    reply.x = r.x;
    reply.z = r.z;
    // The ticket goes back as it came, so a reply to a request from before a world write carries
    // the old epoch and can be told as stale.
    reply.ticket = r.ticket;
    reply.kind = r.kind;
    ASSERT_TRUE(replies.send(std::move(reply)));
  }
  // Every position of the main square but the centre already known and settled.
  void settle_all_but_centre() {
    // Leaves the centre as the one position to request, so a test can follow a single chunk
    // through its replies and retries.
    for (const ChunkPos& p : chunk_stream::wanted_order(*game.player, stream.radius))
      if (p != *game.player) game.settle(p);
  }
};

std::vector<ChunkPos> positions(const std::vector<ChunkRequest>& requests) {
  std::vector<ChunkPos> out;
  for (const ChunkRequest& r : requests) out.push_back({r.x, r.z});
  return out;
}

// A world without chunks is terrain enough: StreamGame notes that terrain came and installs just
// the position.
ChunkLoaded loaded_terrain() { return ChunkLoaded{LoadedWorld("voxelmoor:overworld"), std::nullopt}; }

TEST(ChunkStreamOrder, RingsThenDistanceThenZThenX) {
  constexpr std::int32_t lo = chunk_stream::kMinStreamChunk;
  constexpr std::int32_t hi = chunk_stream::kMaxStreamChunk;
  struct Case {
    ChunkPos centre;
    std::uint32_t radius;
    std::vector<ChunkPos> expected;
  };
  // The ring is the larger of the two axis distances; within it the straight distance decides,
  // then z, then x. In ring 1 the four edge neighbours at distance 1 therefore come before the
  // corners, and (0, -1) leads because its z is lowest. The last two cases have centres outside
  // the range: nothing is wanted, and stepping out by the radius from the ends of the 32-bit range
  // must not wrap round.
  const std::vector<Case> cases = {
      {{0, 0}, 0, {{0, 0}}},
      {{0, 0}, 1, {{0, 0}, {0, -1}, {-1, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}},
      {{5, -7}, 1, {{5, -7}, {5, -8}, {4, -7}, {6, -7}, {5, -6}, {4, -8}, {6, -8}, {4, -6}, {6, -6}}},
      // The supported range's corner: positions beyond it are left out.
      {{hi, lo}, 1, {{hi, lo}, {hi - 1, lo}, {hi, lo + 1}, {hi - 1, lo + 1}}},
      {{hi + 1, 0}, 0, {}},
      {{INT32_MIN, INT32_MAX}, 3, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chunk_stream::wanted_order(c.centre, c.radius), c.expected) << c.centre.x << ", " << c.radius;
  }
  // Radius 2: the second ring starts with its four edge midpoints.
  const std::vector<ChunkPos> two = chunk_stream::wanted_order({0, 0}, 2);
  ASSERT_EQ(two.size(), 25u);
  // Nine positions, the centre and the eight of ring 1, come first, so index 9 opens ring 2.
  EXPECT_EQ(std::vector<ChunkPos>(two.begin() + 9, two.begin() + 13),
            (std::vector<ChunkPos>{{0, -2}, {-2, 0}, {2, 0}, {0, 2}}));
  EXPECT_EQ(two.back(), (ChunkPos{2, 2}));
}

TEST(ChunkStreamBackOff, DoublesFromFiveSecondsToEighty) {
  struct Case {
    std::optional<std::uint32_t> previous;
    std::uint32_t attempts;
    std::chrono::seconds delay;
  };
  // The delay is 5 s doubled once for each attempt and capped at 80 s: attempt 4 gives 5 * 16 =
  // 80, and attempt 5 would give 160 but stays at 80. The attempt count stops at its maximum, as
  // wrapping to 0 would bring the delay back to 5 s.
  const std::vector<Case> cases = {{std::nullopt, 0, 5s}, {0, 1, 10s}, {1, 2, 20s},
                                   {3, 4, 80s},           {4, 5, 80s}, {UINT32_MAX, UINT32_MAX, 80s}};
  for (const Case& c : cases) {
    std::optional<StreamRetry> previous;
    // The previous due time lies 100 s back. The new one is counted from now, so an overdue retry
    // does not come due at once.
    if (c.previous) previous = StreamRetry{t0 - 100s, *c.previous};
    const StreamRetry next = chunk_stream::back_off(previous, t0);
    EXPECT_EQ(next.attempts, c.attempts);
    EXPECT_EQ(next.due - t0, c.delay) << next.attempts;
  }
}

TEST(ChunkStream, FirstUpdatePublishesTheAreaAndFillsTheChannel) {
  Harness h(2);
  h.game.respawn = ChunkWindow{{10, 10}, 1};
  ASSERT_TRUE(h.update());
  const std::optional<StreamArea> area = h.stream.shared->area;
  ASSERT_TRUE(area);
  EXPECT_EQ(area->centre, (ChunkPos{0, 0}));
  EXPECT_EQ(area->radius, 2u);
  EXPECT_EQ(area->secondary, h.game.respawn);
  EXPECT_EQ(h.game.centres, (std::vector<ChunkWindow>{{{0, 0}, 2}}));
  EXPECT_EQ(h.game.secondaries, (std::vector<std::optional<ChunkWindow>>{h.game.respawn}));

  // The reader takes one; its reply lets exactly one more in: never more than 8 wait.
  const std::vector<ChunkRequest> first = h.take(1);
  ASSERT_EQ(positions(first), (std::vector<ChunkPos>{{0, 0}}));
  EXPECT_EQ(first[0].kind, ChunkReadKind::Terrain);
  h.reply(first[0], ChunkAbsent{});
  ASSERT_TRUE(h.update());
  const std::vector<ChunkPos> order = chunk_stream::wanted_order({0, 0}, 2);
  // Positions 1 to 8 of the order wait here: seven left from the first update and the one that the
  // reply let in.
  EXPECT_EQ(positions(h.take()), std::vector<ChunkPos>(order.begin() + 1, order.begin() + 9));

  // Nothing changed: nothing is sent, even with room in the channel.
  ASSERT_TRUE(h.update(t0 + 1s));
  // Sixteen chunks of the main square have not been asked for yet. The stream looks for more to
  // send after a reply or a change, not at each update.
  EXPECT_TRUE(h.take().empty());
  EXPECT_EQ(h.game.centres.size(), 1u) << "the centre is written only when it moves";

  // Only the secondary area moving republishes it, without a new centre.
  h.game.respawn.reset();
  ASSERT_TRUE(h.update(t0 + 2s));
  EXPECT_EQ(h.game.centres.size(), 1u);
  // The game is told that the secondary area has gone by an empty value, not by silence.
  EXPECT_EQ(h.game.secondaries.back(), std::nullopt);
  EXPECT_FALSE(h.stream.shared->area->secondary);
}

TEST(ChunkStream, AbsentChunkIsRequestedOnceAndAnnouncedInsideTheSquare) {
  testing::TempDir dir;
  auto lock = SessionLock::acquire(dir.path());
  ASSERT_TRUE(lock);
  Harness h(1, *lock);
  h.settle_all_but_centre();

  std::size_t asked = 0;
  for (int i = 0; i < 5; ++i) {
    // The updates are 100 s apart, more than the longest back-off of 80 s. A chunk that was
    // treated as failed instead of absent would be asked for again in each round.
    ASSERT_TRUE(h.update(t0 + std::chrono::seconds(100 * i)));
    for (const ChunkRequest& r : h.take()) {
      ++asked;
      h.reply(r, ChunkAbsent{});
    }
    h.game.install();
  }
  EXPECT_EQ(asked, 1u);
  EXPECT_EQ(h.stream.known_absent, (std::set<ChunkPos>{{0, 0}}));
  ASSERT_EQ(h.game.delivered.size(), 1u);
  // An announcement carries none of the three parts.
  EXPECT_FALSE(h.game.delivered[0].terrain || h.game.delivered[0].entities || h.game.delivered[0].poi);
  EXPECT_EQ(h.game.world->requested_chunks, (std::set<ChunkPos>{{0, 0}}));

  // An area change re-announces a known-absent position only when the world forgot it.
  h.game.player = ChunkPos{1, 0};
  h.settle_all_but_centre();
  // The helper leaves the new centre out, so it is settled here; no request can then be due at the
  // new place.
  h.game.settle({1, 0});
  ASSERT_TRUE(h.update(t0 + 600s));
  // Chunk (0, 0) still lies in the square round (1, 0), but the world has it in requested_chunks,
  // so it is not announced again.
  EXPECT_EQ(h.game.delivered.size(), 1u);
  // Plays a world that has lost its marks. The move on the next line is the area change that makes
  // the stream look at its absent chunks again.
  h.game.world->requested_chunks.clear();
  h.game.player = ChunkPos{0, 0};
  ASSERT_TRUE(h.update(t0 + 601s));
  EXPECT_EQ(h.game.delivered.size(), 2u);
  EXPECT_TRUE(h.take().empty());

  // A world write in progress pauses everything; a new epoch forgets what was learnt.
  (*lock)->mark_write_started();
  // With nothing known the whole square is due, so the empty channel after the update shows that
  // the write holds the stream back.
  h.game.known.clear();
  ASSERT_TRUE(h.update(t0 + 602s));
  EXPECT_TRUE(h.take().empty());
  (*lock)->mark_write_finished();
  ASSERT_TRUE(h.update(t0 + 603s));
  EXPECT_TRUE(h.stream.known_absent.empty());
  const std::vector<ChunkRequest> again = h.take();
  // The square has nine chunks and the channel eight places; the ninth waits.
  ASSERT_EQ(again.size(), 8u);
  EXPECT_EQ(positions(again)[0], (ChunkPos{0, 0}));
  EXPECT_EQ(again[0].ticket->epoch, (*lock)->epoch());
}

TEST(ChunkStream, AbsentReplyOutsideTheMainSquareIsNotAnnounced) {
  Harness h(1);
  // The secondary square covers x 1..3 and overlaps the player's square, x -1..1, in the column x
  // = 1.
  h.game.respawn = ChunkWindow{{2, 0}, 1};
  ASSERT_TRUE(h.update());
  const std::vector<ChunkRequest> sent = h.take();
  // The player moves away; (1, 0) stays wanted through the secondary area only.
  h.game.player = ChunkPos{-2, 0};
  ASSERT_TRUE(h.update(t0 + 1s));
  h.take();
  for (const ChunkRequest& r : sent)
    if (r.x == 1 && r.z == 0) h.reply(r, ChunkAbsent{});
  ASSERT_TRUE(h.update(t0 + 2s));
  // The answer is still learnt, which spares a second request; it is just not passed to the game,
  // whose main square no longer holds the chunk.
  EXPECT_TRUE(h.stream.known_absent.contains({1, 0}));
  EXPECT_TRUE(h.game.delivered.empty());
}

TEST(ChunkStream, StaleSkippedAndUnwantedRepliesAreDropped) {
  testing::TempDir dir;
  auto lock = SessionLock::acquire(dir.path());
  ASSERT_TRUE(lock);
  Harness h(1, *lock);
  h.settle_all_but_centre();
  ASSERT_TRUE(h.update());
  const std::vector<ChunkRequest> sent = h.take();
  ASSERT_EQ(positions(sent), (std::vector<ChunkPos>{{0, 0}}));

  // Read before a world write: dropped silently and requested again under the new epoch.
  (*lock)->mark_write_started();
  (*lock)->mark_write_finished();
  // The ticket still has the epoch from before the write, and that alone makes the stream drop
  // good terrain.
  h.reply(sent[0], loaded_terrain());
  ASSERT_TRUE(h.update(t0 + 1s));
  EXPECT_TRUE(h.game.delivered.empty());
  const std::vector<ChunkRequest> again = h.take();
  ASSERT_EQ(positions(again), (std::vector<ChunkPos>{{0, 0}}));
  // One write from start to finish raises the epoch by one.
  EXPECT_EQ(again[0].ticket->epoch, sent[0].ticket->epoch + 1);

  // Skipped, and for positions no longer wanted.
  ChunkRequest far = again[0];
  // A valid ticket but x = 7, outside the square -1..1, so that the position is the one reason to
  // drop the reply.
  far.x = 7;
  h.reply(far, loaded_terrain());
  // Built by hand, because Harness::reply has no way to set the skipped flag.
  ChunkReply skipped;
  skipped.x = 0;
  skipped.z = 0;
  skipped.ticket = again[0].ticket;
  skipped.skipped = true;
  ASSERT_TRUE(h.replies.send(std::move(skipped)));
  ASSERT_TRUE(h.update(t0 + 2s));
  EXPECT_TRUE(h.game.delivered.empty());
  EXPECT_EQ(positions(h.take()), (std::vector<ChunkPos>{{0, 0}})) << "a skipped position is asked for again";
}

TEST(ChunkStream, ThreeFailuresRetryAfterFiveTenAndTwentySecondsAndAreToldOnce) {
  Harness h(1);
  h.settle_all_but_centre();
  ASSERT_TRUE(h.update(t0));
  StreamClock::time_point failed_at = t0;
  // The failures come at t0, t0 + 5 s and t0 + 15 s, and the last request goes out at t0 + 35 s.
  // Each wait starts at the failure before it.
  for (const std::chrono::seconds wait : {5s, 10s, 20s}) {
    const std::vector<ChunkRequest> sent = h.take();
    ASSERT_EQ(sent.size(), 1u);
    h.reply(sent[0], ChunkFailed{"region file is damaged"});
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(h.update(failed_at));
    platform::flush_stderr_lines();
    // The line appears at the first failure. The retries fail with the same text and add nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              failed_at == t0 ? "Could not load chunk 0, 0: region file is damaged\n" : "");
    // One millisecond before the retry is due nothing may be sent.
    ASSERT_TRUE(h.update(failed_at + wait - 1ms));
    EXPECT_TRUE(h.take().empty()) << wait.count();
    failed_at += wait;
    ASSERT_TRUE(h.update(failed_at));
  }
  // Attempts count from 0, so the third failure leaves 2.
  EXPECT_EQ(h.stream.terrain_retries.at({0, 0}).attempts, 2u);
}

TEST(ChunkStream, InstalledChunksAreCheckedForTheirSideData) {
  Harness h(1);
  h.settle_all_but_centre();
  ASSERT_TRUE(h.update());
  const std::vector<ChunkRequest> sent = h.take();
  ASSERT_EQ(sent.size(), 1u);
  // Entities none stored; the POI file cannot be read, so it is not delivered.
  h.reply(sent[0], ChunkLoaded{LoadedWorld("voxelmoor:overworld"), SpawnHeightmaps{}}, EntityPart{},
          PoiPart{PoiPart::State::Unreadable, std::nullopt});
  ASSERT_TRUE(h.update());
  ASSERT_EQ(h.game.delivered.size(), 1u);
  const StreamGame::Delivery& d = h.game.delivered[0];
  EXPECT_TRUE(d.terrain && d.heightmaps);
  ASSERT_TRUE(d.entities);
  // Nothing stored is delivered as an absent slot, which settles the entities. The unreadable POI
  // file gives no slot, which leaves the question open.
  EXPECT_EQ(d.entities->state, EntitySlot::State::Absent);
  EXPECT_FALSE(d.poi);
  // Holds delivered chunks until the stream has seen what the game made of them.
  EXPECT_EQ(h.stream.installed, (std::set<ChunkPos>{{0, 0}}));

  // Still queued: looked at again later. Installed without its POI chunk: read again after 5 s.
  ASSERT_TRUE(h.update(t0 + 1s));
  // The delivery is still in the game's queue, so it is too early to judge what is missing.
  EXPECT_EQ(h.stream.installed.size(), 1u);
  h.game.install();
  // The missing POI slot is noticed here, at t0 + 2 s, so the first back-off of 5 s ends at t0 + 7
  // s: nothing at 6 s, one request at 7 s.
  ASSERT_TRUE(h.update(t0 + 2s));
  EXPECT_TRUE(h.stream.installed.empty());
  ASSERT_TRUE(h.update(t0 + 6s));
  EXPECT_TRUE(h.take().empty());
  ASSERT_TRUE(h.update(t0 + 7s));
  const std::vector<ChunkRequest> side = h.take();
  ASSERT_EQ(side.size(), 1u);
  // The terrain is already in the game, so just the side data is read again.
  EXPECT_EQ(side[0].kind, ChunkReadKind::SideData);

  // No terrain, and nothing stored for either side document; both slots become absent and the
  // chunk is settled.
  h.reply(side[0], ChunkLoaded{}, EntityPart{}, PoiPart{});
  ASSERT_TRUE(h.update(t0 + 8s));
  EXPECT_FALSE(h.game.delivered.back().terrain);
  h.game.install();
  ASSERT_TRUE(h.update(t0 + 9s));
  EXPECT_TRUE(h.stream.entity_retries.empty());
  // Far beyond any back-off, so a retry left behind would show up here.
  ASSERT_TRUE(h.update(t0 + 500s));
  EXPECT_TRUE(h.take().empty());
}

TEST(ChunkStream, InstallRefusedByTheGameIsRetriedWithBackOff) {
  Harness h(1);
  h.settle_all_but_centre();
  ASSERT_TRUE(h.update());
  h.reply(h.take()[0], loaded_terrain());
  ASSERT_TRUE(h.update());
  // The chunk is now neither queued nor known, and that is how the stream can tell a refused
  // install from one that is still waiting.
  h.game.queue.clear();  // taken without installing
  ASSERT_TRUE(h.update(t0 + 1s));
  // The refusal is seen at t0 + 1 s, and the first back-off adds 5 s.
  EXPECT_EQ(h.stream.terrain_retries.at({0, 0}).due, t0 + 6s);
  ASSERT_TRUE(h.update(t0 + 6s));
  EXPECT_EQ(h.take().size(), 1u);
}

TEST(ChunkStream, ParkedEntitiesAreAskedForFiveSecondsAfterTheAreaChanges) {
  Harness h(1);
  for (const ChunkPos& p : chunk_stream::wanted_order({0, 0}, 1)) h.game.settle(p);
  // The chunk itself is known; its entities alone are still wanted, as when the game has put them
  // aside.
  h.game.entity_slots.insert_or_assign({1, 0}, EntitySlot::wanted());
  ASSERT_TRUE(h.update());
  // The first look starts the wait instead of sending a request, which gives the game 5 s to
  // settle the entities itself.
  EXPECT_TRUE(h.take().empty());
  ASSERT_TRUE(h.update(t0 + 5s));
  const std::vector<ChunkRequest> side = h.take();
  ASSERT_EQ(positions(side), (std::vector<ChunkPos>{{1, 0}}));
  EXPECT_EQ(side[0].kind, ChunkReadKind::SideData);
}

TEST(ChunkStream, DroppedAndRefusedChunksAreRequestedAgain) {
  Harness h(1);
  h.settle_all_but_centre();
  ASSERT_TRUE(h.update());
  h.reply(h.take()[0], loaded_terrain(), EntityPart{}, PoiPart{});
  ASSERT_TRUE(h.update());
  h.game.install();
  ASSERT_TRUE(h.update(t0 + 1s));
  // Once found complete, the chunk moves from the delivered ones to those held. The stream needs
  // this record to notice later that the game has let a chunk go.
  EXPECT_TRUE(h.stream.held.contains({0, 0}));
  ASSERT_TRUE(h.update(t0 + 100s));
  EXPECT_TRUE(h.take().empty());

  // The game let go of the centre, and refused a stale delivery for a chunk it still holds.
  h.game.known.erase({0, 0});
  // The chunk is still known, so the notice leads to a side-data request, while the erased centre
  // needs its terrain again.
  h.game.notices.insert({1, 1});
  ASSERT_TRUE(h.update(t0 + 101s));
  const std::vector<ChunkRequest> again = h.take();
  ASSERT_EQ(positions(again), (std::vector<ChunkPos>{{0, 0}, {1, 1}}));
  EXPECT_EQ(again[0].kind, ChunkReadKind::Terrain);
  EXPECT_EQ(again[1].kind, ChunkReadKind::SideData);
}

TEST(ChunkStream, ErrorsEndTheStream) {
  {
    Harness h(1);
    h.game.player.reset();
    EXPECT_EQ(error_of(h.update()), "player is outside the supported block coordinate range");
  }
  {
    Harness h(1);
    h.game.world.reset();
    EXPECT_EQ(error_of(h.update()), "streamed session has no loaded world");
  }
  {
    Harness h(1);
    // Closing sets the flag that the reader polls. The next update says closed, which is a
    // different message from that of a reader which went away by itself.
    h.stream.close();
    EXPECT_TRUE(h.stream.shared->closed.load());
    EXPECT_EQ(error_of(h.update()), "chunk reader is closed");
  }
  {
    Harness h(1);
    { auto gone = std::move(h.replies); }
    EXPECT_EQ(error_of(h.update()), "chunk reader stopped unexpectedly");
  }
  {
    Harness h(1);
    { auto gone = std::move(h.requests); }
    // Losing the reader's end of either channel is reported alike, so a dead reader shows whether
    // or not the stream has something to send.
    EXPECT_EQ(error_of(h.update()), "chunk reader stopped unexpectedly");
  }
}

// A broken region file fails each of its chunks alike: standard error gets one line per file, with
// the number of its chunks, and the retries that fail alike add nothing.
TEST(ChunkStream, UnreadableChunksAreToldOnceForEachRegionFile) {
  Harness h(2);
  testing::StoppedStderrClock stopped;
  ::testing::internal::CaptureStderr();
  // The second pass comes 5 s later, when the first back-off ends, and fails each chunk the same
  // way once more.
  for (const StreamClock::time_point at : {t0, t0 + 5s}) {
    ASSERT_TRUE(h.update(at));
    // The channel holds 8 of the 25 chunks at a time, so replying and updating go on until an
    // update sends nothing more.
    for (std::vector<ChunkRequest> sent = h.take(); !sent.empty(); sent = h.take()) {
      for (const ChunkRequest& r : sent) {
        // One chunk of r.0.0 fails for a reason of its own.
        h.reply(r, ChunkFailed{r.x == 2 && r.z == 2 ? "chunk is missing integer xPos" : "region header is truncated"});
      }
      ASSERT_TRUE(h.update(at));
    }
  }
  EXPECT_EQ(h.stream.terrain_retries.size(), 25u);
  EXPECT_EQ(h.stream.terrain_retries.at({0, 0}).attempts, 1u) << "every chunk was read twice";
  platform::flush_stderr_lines();
  std::vector<std::string> lines = testing::lines_of(::testing::internal::GetCapturedStderr());
  // Sorted because the test does not fix the order in which the files are reported.
  std::ranges::sort(lines);
  // Chunks -2 and -1 fall into region -1 and 0..2 into region 0. That gives 2 * 2 = 4, twice 2 * 3
  // = 6, and 3 * 3 = 9 less the one with a reason of its own, which gets its own line.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Could not load 4 chunks of region file r.-1.-1.tda: region header is truncated",
                       "Could not load 6 chunks of region file r.-1.0.tda: region header is truncated",
                       "Could not load 6 chunks of region file r.0.-1.tda: region header is truncated",
                       "Could not load 8 chunks of region file r.0.0.tda: region header is truncated",
                       "Could not load chunk 2, 2: chunk is missing integer xPos",
                   }));
}

TEST(ChunkStream, AttachProblemsArePrintedOncePerUpdate) {
  Harness h(1);
  h.game.diagnostics = {"entity chunk 1, 2: entity chunk position mismatch", "chunk 3, 4: edit conflict"};
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(h.update());
  // The first update has taken the diagnostics, so the second finds none and prints nothing.
  ASSERT_TRUE(h.update());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Could not attach streamed entity chunk 1, 2: entity chunk position mismatch\n"
            "Could not attach streamed chunk 3, 4: edit conflict\n");
}

TEST(ChunkStream, StreamsASavedWorldThroughTheRealReader) {
  // 5 x 5 chunks round the origin, with one hole and an entity chunk; radius 3 reaches past the edge.
  testing::TempDir dir;
  testing::WorldBuilder b(dir.path());
  b.level(testing::WorldBuilder::level_data());
  for (std::int32_t z = -2; z <= 2; ++z)
    for (std::int32_t x = -2; x <= 2; ++x)
      if (!(x == 1 && z == -1)) b.chunk(x, z, testing::WorldBuilder::stone_chunk(x, z));
  b.entity_chunk(0, 1,
                 testing::Compound{{"DataVersion", std::int32_t{5023}},
                                   {"Position", NbtIntArray{0, 1}},
                                   {"Entities", testing::list(TagId::End, {})}});
  b.write();
  auto world = WorldHandle::open_for_play(dir.path(), DimensionId::parse("overworld").value());
  ASSERT_TRUE(world) << world.error().to_string();
  auto stream = chunk_stream::start_chunk_reader(*world, {}, 3, {}, std::nullopt);
  ASSERT_TRUE(stream) << stream.error().to_string();

  StreamGame game;
  // Radius 3 gives 7 * 7 = 49 positions. 24 of them have a chunk and 25 do not, the hole and the
  // border beyond the saved square.
  const std::size_t wanted = chunk_stream::wanted_order({0, 0}, 3).size();
  ASSERT_TRUE(testing::wait_until([&] {
    const bool updated = chunk_stream::update(*stream, game).has_value();
    game.install();
    // The second update looks at what was just installed and fills the places freed in the
    // channel. No time is passed, so this test runs on the real clock.
    const bool again = updated && chunk_stream::update(*stream, game).has_value();
    EXPECT_TRUE(again);
    // A failed update also ends the wait; the assertions below then fail without running into the
    // time limit.
    return !again || game.known.size() + stream->known_absent.size() >= wanted;
  }));
  EXPECT_EQ(game.known.size(), 24u);
  EXPECT_EQ(stream->known_absent.size(), wanted - 24);
  // The hole inside the saved square is found absent just like the positions past its edge.
  EXPECT_TRUE(stream->known_absent.contains({1, -1}));
  EXPECT_TRUE(stream->terrain_retries.empty());
  EXPECT_TRUE(game.entity_slots.at({0, 1}).is_present());
  for (const StreamGame::Delivery& d : game.delivered) {
    if (d.terrain) {
      EXPECT_EQ(d.ticket->epoch, (*world->lock)->epoch());
    }
  }
}

// Inverts a stretch in the middle of chunk (x, z)'s compressed payload, so that it no longer
// decompresses.
void damage_payload(const std::filesystem::path& region, std::int32_t x, std::int32_t z) {
  std::fstream file(region, std::ios::in | std::ios::out | std::ios::binary);
  std::array<unsigned char, 4> entry{};
  // The region file opens with a table of 4-byte entries, 32 to a row. Chunk (2, 0) has its entry
  // at byte 8, and the mask also maps negative coordinates into 0..31.
  file.seekg(4 * ((x & 31) + 32 * (z & 31)));
  file.read(reinterpret_cast<char*>(entry.data()), 4);
  // The first three bytes of an entry are the chunk's offset, big-endian and in sectors of 4096
  // bytes; the fourth is its length in sectors and is not needed here.
  const std::streamoff payload = static_cast<std::streamoff>((entry[0] << 16) | (entry[1] << 8) | entry[2]) * 4096;
  std::array<char, 32> stretch{};
  // Five bytes of length and compression type come before the compressed data. Eight more are
  // skipped, so the chunk's header and the start of its stream stay intact and the damage shows
  // when it is decompressed.
  file.seekg(payload + 5 + 8);
  file.read(stretch.data(), stretch.size());
  // Inverting changes each byte whatever its value, where writing a fixed value could leave some
  // as they were.
  for (char& c : stretch) c = static_cast<char>(~c);
  // Reading moved the position on, and a file stream also needs a seek between reading and
  // writing.
  file.seekp(payload + 5 + 8);
  file.write(stretch.data(), stretch.size());
  // A read past the end of the file would have set a failure bit that stays set, so this one check
  // covers all the steps above.
  ASSERT_TRUE(file.good());
}

// Varied chunks over x -2..4, z -2..2, with (3, 0) absent, (2, 0) damaged, (-1, -1) broken, a broken
// entity file at (3, -1) and a good one at (1, 1).
struct WorkersWorld {
  testing::TempDir dir;
  // Empty when opening failed; region() may be called just when it holds a world.
  std::optional<WorldHandle> handle;

  WorkersWorld() {
    testing::WorldBuilder b(dir.path());
    b.level(testing::WorldBuilder::level_data());
    for (std::int32_t z = -2; z <= 2; ++z)
      for (std::int32_t x = -2; x <= 4; ++x)
        if (ChunkPos{x, z} != ChunkPos{3, 0}) b.chunk(x, z, testing::varied_chunk(x, z));
    testing::Compound broken = testing::WorldBuilder::chunk_compound(-1, -1, {});
    broken.put("sections", NbtTag(std::int32_t{7}));
    b.chunk(-1, -1, broken);
    b.entity_chunk(3, -1, testing::Compound{{"DataVersion", std::int32_t{5023}}, {"Position", NbtIntArray{9, 9}}});
    b.entity_chunk(1, 1,
                   testing::Compound{{"DataVersion", std::int32_t{5023}},
                                     {"Position", NbtIntArray{1, 1}},
                                     {"Entities", testing::list(TagId::End, {})}});
    b.write();
    auto opened = WorldHandle::open_for_play(dir.path(), DimensionId::parse("overworld").value());
    EXPECT_TRUE(opened) << opened.error().to_string();
    // The damage below needs the handle for the region's path, so the constructor stops here and
    // the tests assert on the handle.
    if (!opened) return;
    handle.emplace(std::move(*opened));
    // Works on the finished file and so comes after write(). The table entry stays valid, which
    // makes the chunk fail as present but broken, not as absent.
    damage_payload(region(), 2, 0);
  }

  // The region that covers chunks 0..31 on both axes, (2, 0) among them.
  std::filesystem::path region() const { return storage::region_dir(*handle) / "r.0.0.tda"; }
};

// What a stream showed the game and wrote. The reader's lines and the stream's each come in order,
// but from different threads, so they are kept apart.
struct StreamRecord {
  std::vector<std::string> deliveries;
  std::vector<std::string> reader_lines;
  std::vector<std::string> stream_lines;
};

// Updates and installs until `done`, at `now`, with nothing in flight and every delivery looked at
// again after the game took it.
bool stream_until(ChunkStream& stream, StreamGame& game, StreamClock::time_point now,
                  const std::function<bool()>& done) {
  // A failed update ends the wait as well, with the failure already recorded. Otherwise it goes on
  // until each request has its answer and each delivery has been checked; without those two
  // conditions `done` could hold while a late reply was still to come.
  return testing::wait_until([&] {
    const bool updated = chunk_stream::update(stream, game, now).has_value();
    EXPECT_TRUE(updated);
    game.install();
    return !updated || (stream.in_flight.empty() && stream.installed.empty() && done());
  });
}

// The player at (0, 0) with its centre settled, so the first update asks for the other eight
// chunks whatever the channel holds; the player moves to (2, 0) before the reader first looks, so
// five of those leave the wanted area in flight, (-1, -1) among them. Then, 5 s on, the retries of
// the broken terrain and the broken entity file.
StreamRecord stream_with(const WorldHandle& world, std::size_t workers) {
  StreamRecord record;
  // Holds the reader until both updates below are made, so that it finds the player already at the
  // new place.
  testing::GatedSpawner gated;
  Result<ChunkStream> stream =
      chunk_stream::start_chunk_reader(world, {}, 1, {}, std::nullopt, gated.spawner(), workers);
  EXPECT_TRUE(stream) << stream.error().to_string();
  if (!stream) return record;
  StreamGame game;
  game.settle({0, 0});
  testing::StoppedStderrClock stopped;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(chunk_stream::update(*stream, game, t0));
  EXPECT_EQ(stream->in_flight.size(), 8u);
  game.player = ChunkPos{2, 0};
  // With one worker the channel is full with the first eight requests, and with eight workers it
  // takes the new ones at once. The game must see the same stream either way.
  EXPECT_TRUE(chunk_stream::update(*stream, game, t0));
  gated.release();

  const std::vector<ChunkPos> wanted = chunk_stream::wanted_order({2, 0}, 1);
  EXPECT_TRUE(stream_until(*stream, game, t0, [&] {
    // Each chunk has reached an end for this moment: installed, absent, or failed and waiting for
    // a retry.
    return std::ranges::all_of(wanted, [&](ChunkPos p) {
      return game.known.contains(p) || stream->known_absent.contains(p) || stream->terrain_retries.contains(p);
    });
  }));
  // The first back-off ends at t0 + 5 s. One attempt on record means that the first failure and
  // its retry have both been handled.
  EXPECT_TRUE(stream_until(*stream, game, t0 + 5s, [&] {
    const auto terrain = stream->terrain_retries.find({2, 0});
    const auto entities = stream->entity_retries.find({3, -1});
    return terrain != stream->terrain_retries.end() && terrain->second.attempts == 1 &&
           entities != stream->entity_retries.end() && entities->second.attempts == 1;
  }));
  // Ends and joins the reader before the flush, so its last lines are in the captured text too.
  stream = std::unexpected(Error::msg("closed"));
  platform::flush_stderr_lines();
  const std::string lines = ::testing::internal::GetCapturedStderr();
  for (std::size_t at = 0, end = 0; at < lines.size(); at = end + 1) {
    // Cuts the text at each line end; the prefix then tells the reader's lines on entity chunks
    // from the stream's lines on terrain.
    end = lines.find('\n', at);
    const std::string line = lines.substr(at, end - at);
    (line.starts_with("Could not read ") ? record.reader_lines : record.stream_lines).push_back(line);
  }
  record.deliveries = std::move(game.delivered_text);
  return record;
}

TEST(ChunkStreamWorkers, OneAndEightReaderThreadsShowTheGameTheSameStream) {
  WorkersWorld world;
  ASSERT_TRUE(world.handle);
  const StreamRecord one = stream_with(*world.handle, 1);
  std::vector<std::string> order;
  // Keeps the two coordinates at the front of each delivery, which is enough to compare the order.
  for (const std::string& d : one.deliveries) order.push_back(d.substr(0, d.find(" terrain")));
  // Of the eight first requests (1, 0), (1, -1) and (1, 1) lie in the new square x 1..3. The
  // damaged (2, 0) has no delivery, and (3, -1) comes twice because its entity file is read again
  // after 5 s.
  EXPECT_EQ(order, (std::vector<std::string>{"1 0", "1 -1", "1 1", "2 -1", "3 0", "2 1", "3 -1", "3 1", "3 -1"}))
      << "the three chunks still wanted of those in flight, then the new square, then the entity retry";
  EXPECT_TRUE(one.deliveries[2].ends_with("entities 1 present poi 0 heightmaps false")) << one.deliveries[2];
  EXPECT_TRUE(one.deliveries[4].starts_with("3 0 terrain - entities - poi -")) << "announced absent";
  // The unreadable entities are not delivered, while the terrain and the absent POI slot of the
  // same chunk are.
  EXPECT_TRUE(one.deliveries[6].ends_with("entities - poi 0 heightmaps false")) << one.deliveries[6];
  const std::string entity_line =
      "Could not read entity chunk 3, -1: entity chunk position does not match its region entry";
  // The entity file fails at t0 and again at the retry, and the second line carries the count.
  EXPECT_EQ(one.reader_lines, (std::vector<std::string>{entity_line, entity_line + " (repeated once more)"}));
  ASSERT_EQ(one.stream_lines.size(), 1u)
      << "nothing for (-1, -1), which left the area before it was read, nor for the retry that failed alike";
  EXPECT_TRUE(one.stream_lines[0].starts_with("Could not load chunk 2, 0: ")) << one.stream_lines[0];
  // The message about the damaged chunk names the region file it was read from.
  EXPECT_NE(one.stream_lines[0].find(world.region().string()), std::string::npos) << one.stream_lines[0];

  // Several runs, so that an order that depends on which thread finishes first has its chances.
  for (int run = 0; run < 3; ++run) {
    const StreamRecord eight = stream_with(*world.handle, 8);
    // The texts hold the digest of the decoded terrain, so this compares contents as well as
    // order.
    EXPECT_EQ(eight.deliveries, one.deliveries) << "run " << run;
    EXPECT_EQ(eight.reader_lines, one.reader_lines) << "run " << run;
    EXPECT_EQ(eight.stream_lines, one.stream_lines) << "run " << run;
  }
}

// Dropping the stream while its eight reader threads are busy with a full queue: every thread is
// joined before the stream is gone, and the world's storage is the owner's alone again.
TEST(ChunkStreamWorkers, DroppedMidStreamJoinsEveryReaderThread) {
  WorkersWorld world;
  ASSERT_TRUE(world.handle);
  // Taken before the first stream exists, as the number to which each run must return.
  const std::size_t running = platform::running_worker_threads();
  for (int run = 0; run < 3; ++run) {
    auto stream = chunk_stream::start_chunk_reader(*world.handle, {}, 2, {}, std::nullopt, platform::spawn_named, 8);
    ASSERT_TRUE(stream) << stream.error().to_string();
    StreamGame game;
    ASSERT_TRUE(chunk_stream::update(*stream, game, t0));
    // The channel for eight workers has 256 places, so all 25 chunks of radius 2 go out in one
    // update.
    EXPECT_EQ(stream->in_flight.size(), 25u);
    // The first run drops the stream at once, perhaps before its workers exist; the later ones
    // wait until at least eight threads are running.
    if (run > 0) {
      // Let some replies arrive first, and leave them untaken.
      ASSERT_TRUE(testing::wait_until([&] { return platform::running_worker_threads() >= running + 8; }));
    }
    ::testing::internal::CaptureStderr();
    // Destroys the stream and joins its threads. The capture around it keeps any lines they still
    // write out of the test's output.
    stream = std::unexpected(Error::msg("closed"));
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(platform::running_worker_threads(), running) << "run " << run;
    // The reader's handle shares this storage, so a count of one shows that it has been released
    // along with the threads.
    EXPECT_EQ(world.handle->storage.use_count(), 1) << "run " << run;
  }
}

}  // namespace
}  // namespace loam
