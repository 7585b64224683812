/*
 * Tests the reading side of chunk streaming against small worlds written to a temporary directory.
 * The checks climb in three steps: serve_request called directly with one request,
 * chunk_reader_main run to its end on the test's own thread with its channels filled beforehand,
 * and start_chunk_reader with a gated or a real thread. Requests, the published area and the
 * closed flag go in; replies, their notices, standard error and the set of opened region files are
 * what the tests compare. Tests of the body run it with one worker and with eight, because the
 * number of threads must not show in the order of the replies.
 */
#include "session/residency/chunk_reader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <set>
#include <thread>

#include "platform/repeated_lines.h"
#include "platform/testing/stderr_clock.h"
#include "platform/thread.h"
#include "session/residency/chunk_stream.h"
#include "testing/gated_spawner.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using testing::Compound;
using testing::error_of;
using testing::WorldBuilder;

// Stone chunks at -3..3 in both axes; chunk (3, 4) has a broken entity file, (1, 1) a good one and
// (2, 2) broken terrain.
struct ReaderWorld {
  // Declared before the handle and so destroyed after it: the world is let go of while its
  // directory object still exists.
  testing::TempDir dir;
  // Empty when the world could not be opened. Each test asserts on it first, because a constructor
  // cannot use the ASSERT macros, which return from the function.
  std::optional<WorldHandle> handle;

  ReaderWorld() {
    WorldBuilder b(dir.path());
    b.level(WorldBuilder::level_data());
    // Chunk (2, 2) is left out of the loop, as its broken version is written further down.
    for (std::int32_t z = -3; z <= 3; ++z)
      for (std::int32_t x = -3; x <= 3; ++x)
        if (!(x == 2 && z == 2)) b.chunk(x, z, WorldBuilder::stone_chunk(x, z));
    // This chunk lies one row outside the loop's square. It gets good terrain, so that a failure
    // there can come from its entity file alone.
    b.chunk(3, 4, WorldBuilder::stone_chunk(3, 4));
    // The position 9, 9 contradicts the region entry 3, 4 under which the entity chunk is stored,
    // and that mismatch is what the reader reports.
    b.entity_chunk(3, 4, Compound{{"DataVersion", std::int32_t{5023}}, {"Position", NbtIntArray{9, 9}}});
    b.entity_chunk(1, 1,
                   Compound{{"DataVersion", std::int32_t{5023}},
                            {"Position", NbtIntArray{1, 1}},
                            {"Entities", testing::list(TagId::End, {})}});
    Compound broken = WorldBuilder::chunk_compound(2, 2, {});
    // An integer stands where the chunk's list of sections belongs, so the file reads and
    // decompresses but the chunk does not decode.
    broken.put("sections", NbtTag(std::int32_t{7}));
    b.chunk(2, 2, broken);
    b.write();
    auto opened = WorldHandle::open_for_play(dir.path(), DimensionId::parse("overworld").value());
    EXPECT_TRUE(opened) << opened.error().to_string();
    if (opened) handle.emplace(std::move(*opened));
  }

  // The handle in the context shares its storage and lock with the world's own handle. Region
  // files opened through the context therefore show up in files_opened(), and a write marked on
  // the lock is seen by the reader.
  ChunkReaderContext context(std::optional<SpawnHeightmapContext> heightmaps = std::nullopt) const {
    return ChunkReaderContext{
        WorldHandle(handle->dimension, handle->path, handle->level, handle->storage, handle->lock),
        {},
        std::move(heightmaps)};
  }
  // Adds up the three caches of region files. Zero means that serving a request has touched no
  // terrain, entity or POI file at all.
  std::size_t files_opened() const {
    const RegionCaches& c = handle->storage->caches;
    return c.terrain.size() + c.entities.size() + c.poi.size();
  }
};

// The request carries no ticket; the test that follows a ticket through the reader builds its
// request by hand.
ChunkRequest request(std::int32_t x, std::int32_t z, ChunkReadKind kind = ChunkReadKind::Terrain) {
  return ChunkRequest{x, z, std::nullopt, kind};
}

// The default tags know the stone that the test world is built of. Replacing them with empty tags
// is how the heightmap test makes the preparation fail.
SpawnHeightmapContext heightmap_context(std::vector<std::string> motion = {"voxelmoor:stone"}) {
  HeightmapBlockTags tags;
  tags.block_ids = {"voxelmoor:air", "voxelmoor:stone"};
  tags.blocks_motion.insert(motion.begin(), motion.end());
  return SpawnHeightmapContext{0, 64, Shared<HeightmapBlockTags>::make(std::move(tags))};
}

// The skipped flag stands beside the outcome, not in it, so it is tested first; otherwise a
// skipped reply would be described by whatever its outcome happens to hold. After absent and
// failed, loaded is the one alternative left, and std::get would throw on anything else.
std::string outcome_of(const ChunkReply& reply) {
  if (reply.skipped) return "skipped";
  if (std::holds_alternative<ChunkAbsent>(reply.outcome)) return "absent";
  if (const auto* failed = std::get_if<ChunkFailed>(&reply.outcome)) return "failed: " + failed->error;
  const auto& loaded = std::get<ChunkLoaded>(reply.outcome);
  return loaded.heightmaps ? "loaded with heightmaps" : "loaded";
}

TEST(ChunkReader, WantedAreaDecidesBeforeAnyFileIsOpened) {
  ReaderWorld world;
  ASSERT_TRUE(world.handle);
  const ChunkReaderContext context = world.context();
  ChunkReaderShared shared;
  // The secondary square covers 9..11 on both axes and the main one -2..2. So (3, 0) is one past
  // the main square, while (12, 10) and (10, 8) are one past the secondary square on either side.
  shared.publish(StreamArea{ChunkWindow{{10, 10}, 1}, {0, 0}, 2});

  // Outside both squares: answered at once, nothing read.
  for (const ChunkPos p : std::vector<ChunkPos>{{3, 0}, {0, -3}, {-3, 3}, {12, 10}, {10, 8}}) {
    const ChunkReply reply = chunk_stream::serve_request(context, shared, request(p.x, p.z));
    EXPECT_EQ(outcome_of(reply), "skipped") << p.x << ", " << p.z;
    EXPECT_EQ(reply.entities.state, EntityPart::State::NoneStored);
    EXPECT_EQ(reply.x, p.x);
    EXPECT_EQ(reply.z, p.z);
  }
  // The caches must still be empty here, before the wanted requests below open the first files.
  // Moving this check down would make it fail.
  EXPECT_EQ(world.files_opened(), 0u);

  // At exactly the radius on both axes, and inside the secondary square.
  EXPECT_EQ(outcome_of(chunk_stream::serve_request(context, shared, request(2, -2))), "loaded");
  EXPECT_EQ(outcome_of(chunk_stream::serve_request(context, shared, request(-2, 2))), "loaded");
  // Chunk (11, 9) is a corner of the secondary square and was not written. The answer absent,
  // where an unwanted chunk gets skipped, shows that it was looked up.
  EXPECT_EQ(outcome_of(chunk_stream::serve_request(context, shared, request(11, 9))), "absent");

  // With nothing published every request is served.
  ChunkReaderShared fresh;
  EXPECT_EQ(outcome_of(chunk_stream::serve_request(context, fresh, request(-3, -3))), "loaded");
  EXPECT_EQ(outcome_of(chunk_stream::serve_request(context, fresh, request(50, 50))), "absent") << "absent, not failed";
}

TEST(ChunkReader, RepliesCarryTheRequestAndTheDecodedParts) {
  ReaderWorld world;
  ASSERT_TRUE(world.handle);
  const ChunkReaderContext context = world.context();
  ChunkReaderShared shared;
  const Shared<SessionLock> lock = *world.handle->lock;
  // The epoch 41 is a value to recognise: the reader hands the ticket on, and judging whether it
  // is stale is left to the stream.
  ChunkRequest asked{1, 1, ReadTicket{lock, 41}, ChunkReadKind::Terrain};

  ChunkReply reply = chunk_stream::serve_request(context, shared, asked);
  ASSERT_EQ(outcome_of(reply), "loaded");
  EXPECT_EQ(reply.ticket->epoch, 41u) << "the ticket travels back unchanged";
  EXPECT_EQ(reply.kind, ChunkReadKind::Terrain);
  const LoadedWorld& terrain = *std::get<ChunkLoaded>(reply.outcome).terrain;
  EXPECT_EQ(terrain.chunks.size(), 1u);
  // Block 20 lies in chunk 1 on both axes, since 20 = 16 + 4, so this looks into the chunk that
  // was asked for.
  EXPECT_EQ(terrain.block_state_ref_at(20, 2, 20)->name, "voxelmoor:stone");
  ASSERT_EQ(reply.entities.state, EntityPart::State::Data);
  EXPECT_EQ((*reply.entities.data)->x, 1);
  // The world was built without a POI file for this chunk. That is reported as none stored, which
  // is a different state from unreadable.
  EXPECT_EQ(reply.poi.state, PoiPart::State::NoneStored);

  // Side data only: no terrain part.
  reply = chunk_stream::serve_request(context, shared, request(1, 1, ChunkReadKind::SideData));
  ASSERT_EQ(outcome_of(reply), "loaded");
  // A side-data reply still counts as loaded, so callers have to test the terrain part before they
  // use it.
  EXPECT_FALSE(std::get<ChunkLoaded>(reply.outcome).terrain);
  EXPECT_EQ(reply.entities.state, EntityPart::State::Data);
  EXPECT_EQ(reply.kind, ChunkReadKind::SideData);
}

TEST(ChunkReader, ChunksNumberedInTheGamesRegistriesAreInstalledAsTheyWereRead) {
  ReaderWorld world;
  ASSERT_TRUE(world.handle);
  LoadedWorld game("voxelmoor:overworld");
  // Interned before the reader's registries are made from the game's, dirt holds id 0. Finding
  // dirt at 0 in each chunk read below shows that the reader numbers its states in continuation of
  // the game's table and does not start its own.
  game.intern_state(BlockState{"voxelmoor:dirt", {}});
  game.intern_name("voxelmoor:desert");
  ChunkReaderContext context = world.context();
  context.registries = std::make_shared<chunk_nbt::StreamRegistries>(game.block_states, game.names);
  ChunkReaderShared shared;

  using States = SharedArray<BlockStateId, kSectionBlocks>;
  std::vector<LoadedWorld> read;
  std::vector<States> arrays;  // held, so that a renumbering would have to copy them
  for (const ChunkPos p : std::vector<ChunkPos>{{0, 0}, {1, 0}, {-1, 2}}) {
    ChunkReply reply = chunk_stream::serve_request(context, shared, request(p.x, p.z));
    ASSERT_EQ(outcome_of(reply), "loaded");
    read.push_back(std::move(*std::get<ChunkLoaded>(reply.outcome).terrain));
    arrays.push_back(read.back().chunks.at(p)->sections.at(0)->states);
    EXPECT_EQ(read.back().block_states.get(0)->name, "voxelmoor:dirt");
    // All chunks read through one context share one registry instance, which is what lets the game
    // take over their arrays without translating ids.
    EXPECT_EQ(read.back().block_states.instance(), read.front().block_states.instance());
  }
  // Installed in another order than read.
  for (const std::size_t i : {2, 0, 1}) {
    const ChunkPos p = read[i].chunks.begin()->first;
    ASSERT_EQ(game.take_overlay_chunk(read[i], p.x, p.z), true);
    // Compares the array itself, not just its contents. Had the install renumbered the states, the
    // game would now hold a copy, because the arrays kept above prevent a change in place.
    EXPECT_TRUE(States::same(game.chunks.at(p)->sections.at(0)->states, arrays[i])) << i;
    // Chunk (-1, 2) gives block x = -16 + 3 = -13 and z = 32 + 5 = 37, so a negative chunk is
    // looked up by its block coordinates as well.
    EXPECT_EQ(game.block_state_ref_at(p.x * 16 + 3, 2, p.z * 16 + 5)->name, "voxelmoor:stone") << i;
  }
  // Three installs later the game's own first state still has its number.
  EXPECT_EQ(game.block_states.get(0)->name, "voxelmoor:dirt");
}

TEST(ChunkReader, FailuresTravelAsRepliesAndADamagedEntityFileCostsOnlyItself) {
  ReaderWorld world;
  ASSERT_TRUE(world.handle);
  const ChunkReaderContext context = world.context();
  ChunkReaderShared shared;

  // The line goes with the reply, to be written when the reply is sent in its turn.
  ::testing::internal::CaptureStderr();
  const ChunkReply damaged = chunk_stream::serve_request(context, shared, request(3, 4));
  // serve_request itself writes nothing. With several workers, lines written there would appear in
  // whatever order the threads finish.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(damaged.notices,
            std::vector<std::string>{
                "Could not read entity chunk 3, 4: entity chunk position does not match its region entry"});
  EXPECT_EQ(outcome_of(damaged), "loaded");
  // Unreadable is kept apart from none stored, so that the stream can ask for the entities again
  // later.
  EXPECT_EQ(damaged.entities.state, EntityPart::State::Unreadable);

  const std::string broken = outcome_of(chunk_stream::serve_request(context, shared, request(2, 2)));
  // Just the prefix is compared, as the rest of the text belongs to the decoder.
  EXPECT_TRUE(broken.starts_with("failed: ")) << broken;

  (*world.handle->lock)->mark_write_started();
  EXPECT_EQ(outcome_of(chunk_stream::serve_request(context, shared, request(0, 0))),
            "failed: world write is in progress");
  // A side-data request is refused during a write just as a terrain request is; both come back as
  // failed replies.
  EXPECT_EQ(outcome_of(chunk_stream::serve_request(context, shared, request(0, 0, ChunkReadKind::SideData))),
            "failed: world write is in progress");
  (*world.handle->lock)->mark_write_finished();
}

TEST(ChunkReader, SpawnHeightmapsWhenTheContextAllows) {
  ReaderWorld world;
  ASSERT_TRUE(world.handle);
  ChunkReaderShared shared;

  EXPECT_EQ(outcome_of(chunk_stream::serve_request(world.context(), shared, request(0, 0))), "loaded")
      << "no heightmap context";

  const ChunkReply reply = chunk_stream::serve_request(world.context(heightmap_context()), shared, request(0, 0));
  ASSERT_EQ(outcome_of(reply), "loaded with heightmaps");
  const SpawnHeightmaps& maps = *std::get<ChunkLoaded>(reply.outcome).heightmaps;
  // The stored height is the first y above the stone: the top block is at 3, so the value is 4.
  EXPECT_EQ((*maps.columns[0])[0], 4u) << "stone fills y 0..3";

  // A context under which the chunk cannot be prepared: one line, and the chunk still arrives.
  SpawnHeightmapContext unknown = heightmap_context({"voxelmoor:stone"});
  // With no block ids in the tags the stone cannot be resolved. The failure becomes a notice on
  // the reply and the terrain is delivered without heightmaps.
  unknown.tags = Shared<HeightmapBlockTags>::make(HeightmapBlockTags{});
  const ChunkReply without = chunk_stream::serve_request(world.context(unknown), shared, request(0, 0));
  EXPECT_EQ(outcome_of(without), "loaded");
  ASSERT_EQ(without.notices.size(), 1u);
  EXPECT_TRUE(without.notices[0].starts_with("Could not prepare spawn heightmaps for chunk 0, 0: "))
      << without.notices[0];
}

TEST(ChunkReader, ClosedFlagEndsTheBodyWithoutAReply) {
  ReaderWorld world;
  ASSERT_TRUE(world.handle);
  for (const std::size_t workers : {1u, 8u}) {
    auto [request_sender, request_receiver] = make_channel<ChunkRequest>(chunk_stream::request_capacity(workers));
    auto [reply_sender, reply_receiver] = make_channel<ChunkReply>(0);
    for (std::int32_t i = 0; i < 8; ++i) ASSERT_TRUE(request_sender.try_send(request(i - 3, 0)));
    Shared<ChunkReaderShared> shared = Shared<ChunkReaderShared>::make();
    // Set before the body starts, with eight requests waiting, so the body has work to do and must
    // still leave it.
    shared->closed.store(true);

    chunk_stream::chunk_reader_main(world.context(), std::move(request_receiver), std::move(reply_sender), shared,
                                    workers);
    // Disconnected, where Empty would be the answer for a live sender: the body has dropped its
    // end of the channel without putting a reply in it.
    EXPECT_EQ(reply_receiver.try_recv().error(), TryRecvError::Disconnected) << workers << " workers";
    EXPECT_EQ(world.files_opened(), 0u);
  }
}

// One thread or eight, the replies and the lines that go with them come in request order; the
// broken entity file's line comes right before its chunk's reply is sent.
TEST(ChunkReader, BodyServesInOrderAndEndsWithItsChannels) {
  ReaderWorld world;
  ASSERT_TRUE(world.handle);
  const std::vector<ChunkPos> asked = {{0, 0}, {40, 0}, {3, 4}, {2, 2}, {-3, -3}, {1, 1}, {3, 4}, {-1, 2}};
  std::vector<std::string> expected;
  for (const std::size_t workers : {1u, 8u}) {
    // The capacity for one worker is 8, so the eight positions just fit; try_send would fail on a
    // ninth.
    auto [request_sender, request_receiver] = make_channel<ChunkRequest>(chunk_stream::request_capacity(1));
    // Made with 0, the channel takes all eight replies while nobody receives. The body needs that
    // here, since it runs on this thread and the replies are read after it returns.
    auto [reply_sender, reply_receiver] = make_channel<ChunkReply>(0);
    for (const ChunkPos& p : asked) ASSERT_TRUE(request_sender.try_send(request(p.x, p.z)));
    { auto gone = std::move(request_sender); }
    testing::StoppedStderrClock stopped;
    ::testing::internal::CaptureStderr();
    chunk_stream::chunk_reader_main(world.context(), std::move(request_receiver), std::move(reply_sender),
                                    Shared<ChunkReaderShared>::make(), workers);
    // Lines held back to be counted have to be flushed before the capture ends, or the repeated
    // one would be missing from the text.
    platform::flush_stderr_lines();
    const std::string lines = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> seen;
    while (auto reply = reply_receiver.try_recv()) {
      seen.push_back(fmt::format("{} {} {}", reply->x, reply->z, outcome_of(*reply)));
      EXPECT_TRUE(reply->notices.empty()) << "written, not sent on";
    }
    // The chunk asked for twice is told once, with its count.
    EXPECT_EQ(lines,
              "Could not read entity chunk 3, 4: entity chunk position does not match its region entry\n"
              "Could not read entity chunk 3, 4: entity chunk position does not match its region entry (repeated once "
              "more)\n");
    ASSERT_EQ(seen.size(), asked.size());
    // Replies come in the order of the requests, so index 1 belongs to the second position asked
    // for, which no region file covers.
    EXPECT_EQ(seen[1], "40 0 absent");
    EXPECT_TRUE(seen[3].starts_with("2 2 failed: ")) << seen[3];
    // The first pass, with one worker, sets the standard for the second. The worker counts
    // therefore have to start with 1.
    if (workers == 1) expected = seen;
    EXPECT_EQ(seen, expected) << workers << " workers";
  }

  // Nobody receiving: the body stops after the reply it could not deliver, the stream's end of the
  // request channel still held.
  for (const std::size_t workers : {1u, 8u}) {
    // This end stays open during the call, so the body cannot finish because its requests ran out;
    // the undeliverable reply is the one thing that can stop it.
    auto [more, more_receiver] = make_channel<ChunkRequest>(chunk_stream::request_capacity(1));
    auto [lost, lost_receiver] = make_channel<ChunkReply>(0);
    { auto gone = std::move(lost_receiver); }
    ASSERT_TRUE(more.try_send(request(0, 0)));
    ASSERT_TRUE(more.try_send(request(1, 0)));
    chunk_stream::chunk_reader_main(world.context(), std::move(more_receiver), std::move(lost),
                                    Shared<ChunkReaderShared>::make(), workers);
    // The receiver was moved into the body, and its being gone shows that the body has let go of
    // it on return.
    EXPECT_EQ(more.is_disconnected(), true) << workers << " workers";
  }
}

TEST(ChunkReader, ANewAreaIsReadAheadNearestFirstAndAMovedOneOnlyWhereItIsNew) {
  EXPECT_EQ(chunks_new_to(ChunkWindow{{5, -7}, 0}, std::nullopt), (std::vector<ChunkPos>{{5, -7}}));

  // Radius 2 gives a side of 2 * 2 + 1 = 5 and so 25 chunks.
  const std::vector<ChunkPos> whole = chunks_new_to(ChunkWindow{{1, 1}, 2}, std::nullopt);
  ASSERT_EQ(whole.size(), 25u);
  EXPECT_EQ(whole.front(), (ChunkPos{1, 1}));
  const auto far = [](ChunkPos p) { return (p.x - 1) * (p.x - 1) + (p.z - 1) * (p.z - 1); };
  EXPECT_TRUE(std::ranges::is_sorted(whole, {}, far));
  // A set drops duplicates, so a size of 25 shows that no chunk is listed twice.
  EXPECT_EQ(std::set<ChunkPos>(whole.begin(), whole.end()).size(), 25u);

  // One chunk east: only the column that came into the window.
  EXPECT_EQ(chunks_new_to(ChunkWindow{{2, 1}, 2}, ChunkWindow{{1, 1}, 2}),
            (std::vector<ChunkPos>{{4, 1}, {4, 0}, {4, 2}, {4, -1}, {4, 3}}));
  // A window that shrinks in place lies wholly inside the old one, so nothing is new.
  EXPECT_TRUE(chunks_new_to(ChunkWindow{{1, 1}, 1}, ChunkWindow{{1, 1}, 2}).empty());
  // At the ends of the coordinates nothing wraps round.
  const std::vector<ChunkPos> edge = chunks_new_to(ChunkWindow{{INT32_MAX, INT32_MIN}, 1}, std::nullopt);
  // Of the nine positions five lie past the end of the 32-bit range. What remains is x at the
  // maximum and one below, and z at the minimum and one above: 2 * 2 = 4.
  EXPECT_EQ(edge.size(), 4u);
  for (const ChunkPos p : edge) EXPECT_TRUE(p.x >= INT32_MAX - 1 && p.z <= INT32_MIN + 1) << p.x << ", " << p.z;
}

TEST(ChunkReader, TheBodyOpensEveryRegionFileOfThePublishedAreaBeforeItsChunksAreAsked) {
  ReaderWorld world;
  ASSERT_TRUE(world.handle);
  for (const std::size_t workers : {1u, 8u}) {
    // Both rounds share one storage, and files cached by the first would satisfy the second
    // without the body opening anything.
    world.handle->storage->caches.clear();
    auto [request_sender, request_receiver] = make_channel<ChunkRequest>(chunk_stream::request_capacity(1));
    auto [reply_sender, reply_receiver] = make_channel<ChunkReply>(chunk_stream::request_capacity(1));
    const Shared<ChunkReaderShared> shared = Shared<ChunkReaderShared>::make();
    // A region is 32 chunks wide, so chunks -3..-1 lie in region -1 and 0..3 in region 0, on each
    // axis.
    shared->publish(StreamArea{std::nullopt, {0, 0}, 3});
    ASSERT_TRUE(request_sender.try_send(request(0, 0)));
    ASSERT_TRUE(request_sender.try_send(request(1, 1)));
    { auto gone = std::move(request_sender); }
    chunk_stream::chunk_reader_main(world.context(), std::move(request_receiver), std::move(reply_sender), shared,
                                    workers);
    std::vector<std::string> seen;
    while (auto reply = reply_receiver.try_recv()) {
      seen.push_back(fmt::format("{} {} {}", reply->x, reply->z, outcome_of(*reply)));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0 0 loaded", "1 1 loaded"})) << workers << " workers";
    // The area -3..3 spans the four regions round the origin; the requests reached only one.
    const RegionCache& terrain = world.handle->storage->caches.terrain;
    for (const RegionCache::Key& region : {RegionCache::Key{-1, -1}, {0, -1}, {-1, 0}, {0, 0}})
      EXPECT_TRUE(terrain.contains(region)) << region.first << ", " << region.second << ", " << workers << " workers";
  }
}

using testing::GatedSpawner;

bool eventually(const std::function<bool()>& done) { return testing::wait_until(done); }

TEST(ChunkReaderStart, RadiusEpochAndKnownAbsentCopy) {
  ReaderWorld world;
  ASSERT_TRUE(world.handle);
  const std::set<ChunkPos> absent{{9, 9}};
  (*world.handle->lock)->mark_write_started();
  // Starting is refused outright during a write, before any thread is made.
  EXPECT_EQ(error_of(chunk_stream::start_chunk_reader(*world.handle, {}, 4, absent, std::nullopt)),
            "world write is in progress");
  (*world.handle->lock)->mark_write_finished();

  // The spawner holds the reader's body back until release(), so the fields of the stream can be
  // checked before the reader has done anything.
  GatedSpawner gated;
  auto stream = chunk_stream::start_chunk_reader(*world.handle, {}, 0, absent, std::nullopt, gated.spawner());
  ASSERT_TRUE(stream) << stream.error().to_string();
  EXPECT_EQ(*gated.name, "voxelmoor-chunk-reader");
  // A radius of 0 is raised to 1.
  EXPECT_EQ(stream->radius, 1u);
  EXPECT_EQ(stream->read_epoch, (*world.handle->lock)->epoch());
  EXPECT_TRUE(stream->known_absent.empty()) << "a locked world learns its absent chunks afresh";
  EXPECT_EQ(stream->cursor, 0u);
  // Dropping the stream waits for its thread, so the held reader is let go before the scope ends.
  gated.release();

  // Without a lock the copy seeds the known-absent set.
  const WorldHandle unlocked(world.handle->dimension, world.handle->path, world.handle->level, world.handle->storage,
                             std::nullopt);
  auto plain = chunk_stream::start_chunk_reader(unlocked, {}, 12, absent, std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->known_absent, absent);
  EXPECT_EQ(plain->read_epoch, std::nullopt);
  EXPECT_EQ(plain->radius, 12u);

  // Throws what the constructor of std::jthread throws when the system has no thread to give; the
  // start must turn that into an error result.
  const ThreadSpawner refuse = [](std::string, std::function<void(std::stop_token)>) -> std::jthread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  const std::string refused = error_of(chunk_stream::start_chunk_reader(unlocked, {}, 2, absent, std::nullopt, refuse));
  EXPECT_TRUE(refused.starts_with("cannot start the chunk reader thread: ")) << refused;
}

TEST(ChunkReaderStart, DroppedStreamStopsTheReaderWithItsQueueFullAndWaitsForIt) {
  ReaderWorld world;
  ASSERT_TRUE(world.handle);
  for (const std::size_t workers : {1u, 8u}) {
    const std::size_t running = platform::running_worker_threads();
    GatedSpawner gated;
    auto stream = chunk_stream::start_chunk_reader(*world.handle, {}, 2, {}, std::nullopt, gated.spawner(), workers);
    ASSERT_TRUE(stream);
    const std::size_t capacity = chunk_stream::request_capacity(workers);
    // One worker gets 8 places and eight workers get 32 * 8 = 256.
    EXPECT_EQ(capacity, workers == 1 ? 8 : 32 * workers);
    for (std::size_t i = 0; i < capacity; ++i) {
      // The requests run through a 7 by 7 grid and start over after 49. For example i = 10 gives x
      // = 3 - 3 = 0 and z = 1 - 3 = -2.
      const auto x = static_cast<std::int32_t>(i % 7) - 3;
      ASSERT_TRUE(stream->requests->try_send(request(x, static_cast<std::int32_t>(i / 7 % 7) - 3)));
    }
    EXPECT_EQ(stream->requests->try_send(request(0, 1)).error(), TrySendError::Full);
    // The reader's handle shares the storage; it goes when the threads end.
    EXPECT_EQ(world.handle->storage.use_count(), 2);
    // One thread more, whatever the number of workers: the others are started by the reader's
    // body, which is still held.
    EXPECT_EQ(platform::running_worker_threads(), running + 1);
    // The reader is still held when the stream goes, and gets on only once the stream is closing.
    const Shared<ChunkReaderShared> shared = stream->shared;
    // The drop further down blocks until the reader ends, so the gate has to be opened from
    // another thread. Opening it before the closed flag is set would let the reader serve requests
    // and open files.
    std::jthread busy([&] {
      (void)testing::wait_until([&] { return shared->closed.load(); });
      gated.release();
    });
    // Assigning the error destroys the stream in place and returns after its threads have ended,
    // which is why the counts can be checked at once.
    stream = std::unexpected(Error::msg("dropped"));
    EXPECT_EQ(platform::running_worker_threads(), running) << workers << " workers";
    EXPECT_EQ(world.handle->storage.use_count(), 1);
    EXPECT_EQ(world.files_opened(), 0u);
  }
}

TEST(ChunkReaderStart, RealThreadServesAStream) {
  ReaderWorld world;
  ASSERT_TRUE(world.handle);
  auto stream = chunk_stream::start_chunk_reader(*world.handle, {}, 2, {}, heightmap_context());
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->requests->try_send(request(-1, 1)));
  // Starts as Empty and is overwritten at each poll, so the reply is still at hand after the wait.
  std::expected<ChunkReply, TryRecvError> reply = std::unexpected(TryRecvError::Empty);
  ASSERT_TRUE(eventually([&] {
    reply = stream->replies.try_recv();
    return reply.has_value();
  }));
  EXPECT_EQ(outcome_of(*reply), "loaded with heightmaps");
  EXPECT_EQ(reply->x, -1);
}

}  // namespace
}  // namespace loam
