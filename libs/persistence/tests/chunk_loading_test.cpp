/*
 * Builds small worlds in temporary directories, reads them back through the storage loads and
 * checks both the documents and the world decoded from them. Most tests follow one path: a builder
 * writes region files, a handle opens the dimension, chunk_range gathers a batch of documents plus
 * the absent positions, and decode_chunk turns the batch into a world with shared block state and
 * name registries. Others call the single-chunk loads directly and watch the handle's shared
 * state: the write lock, the storage mutex and the caches of open region files. Failures are
 * compared by their full error text, so rewording an error breaks these tests.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "persistence/chunk_batch.h"
#include "persistence/storage.h"
#include "platform/stdio_file.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::list;
using testing::str;
using testing::WorldBuilder;

using testing::error_of;

// A world on disk together with its open handle. The handle is declared after the directory, so it
// is destroyed first and its files are let go before the directory is.
struct OpenedWorld {
  testing::TempDir dir;
  std::optional<WorldHandle> handle;

  // Everything must be added in fill, because the builder writes once, before the world is opened.
  // A constructor cannot hold a fatal assertion, so a failed open is recorded and leaves handle
  // empty; each test has to assert on handle before it dereferences it.
  explicit OpenedWorld(const std::function<void(WorldBuilder&)>& fill, std::string_view dimension = "overworld") {
    WorldBuilder builder(dir.path());
    builder.level(WorldBuilder::level_data());
    fill(builder);
    builder.write();
    auto opened = WorldHandle::open_for_play(dir.path(), DimensionId::parse(dimension).value());
    EXPECT_TRUE(opened) << opened.error().to_string();
    if (opened) handle.emplace(std::move(*opened));
  }
};

// Builds one saved tick with y fixed at 64. Passing nullopt for t leaves the key out altogether,
// which is how the tests make an entry that does not read.
NbtTag tick(std::string_view id, std::int32_t x, std::int32_t z, std::optional<std::int32_t> t, std::int32_t p) {
  Compound entry{{"i", str(id)}, {"x", NbtTag(x)}, {"y", std::int32_t{64}}, {"z", NbtTag(z)}};
  if (t) entry.put("t", NbtTag(*t));
  entry.put("p", NbtTag(p));
  return entry;
}

TEST(ChunkRange, SpawnAreaAcrossRegionFilesDecodesIntoOneWorld) {
  // Chunks -2..2 in both axes span four region files; the corners are left absent.
  OpenedWorld world([](WorldBuilder& b) {
    // Of the 25 positions only the four corners have |x| + |z| equal to 4, so 21 chunks are
    // written.
    for (std::int32_t z = -2; z <= 2; ++z)
      for (std::int32_t x = -2; x <= 2; ++x)
        if (std::abs(x) + std::abs(z) < 4) b.chunk(x, z, WorldBuilder::stone_chunk(x, z));
  });
  ASSERT_TRUE(world.handle);
  // Chunks -2 and -1 fall in region -1 and chunks 0 to 2 in region 0, on each axis, which makes
  // two by two files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(storage::region_dir(*world.handle)), {}), 4);

  auto batch = storage::chunk_range(*world.handle, 0, 0, 2);
  ASSERT_TRUE(batch) << batch.error().to_string();
  EXPECT_EQ(batch->documents.size(), 21u);
  const std::vector<ChunkPos> corners = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}};  // z outer, x inner
  // This compares vectors, so the order of the absent positions is checked as well as their
  // membership.
  EXPECT_EQ(batch->absent, corners);

  auto loaded = chunk_nbt::decode_chunk(*batch, *world.handle, {});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(loaded->dimension, "voxelmoor:overworld");
  EXPECT_EQ(loaded->chunks.size(), 21u);
  EXPECT_EQ(loaded->requested_chunks, std::set<ChunkPos>(corners.begin(), corners.end()));
  for (const ChunkPos& corner : corners) EXPECT_FALSE(loaded->chunks.contains(corner));
  // Every chunk's palette holds the same two states: interned once for the whole world.
  EXPECT_EQ(loaded->block_states.size(), 2u);
  // Block x -20 lies in chunk -2, since -32 to -17 belong to it, and z 30 lies in chunk 1. The
  // stone fills y 0 to 3 of the section, so y 2 is stone and y 9 is air.
  EXPECT_EQ(loaded->block_state_ref_at(-20, 2, 30)->name, "voxelmoor:stone");
  EXPECT_EQ(loaded->block_state_ref_at(-20, 9, 30)->name, "voxelmoor:air");
  // Equal ids from chunks (0, 0) and (-2, -1) show that ids are numbered for the whole world and
  // not for each chunk.
  EXPECT_EQ(loaded->block_state_at(5, 2, 5), loaded->block_state_at(-30, 1, -10));
  EXPECT_EQ(*loaded->chunks.at({1, 1})->status, "voxelmoor:full");
}

// A radius counts chunks on either side of the centre: 0 is the one chunk itself and 32 is the
// largest accepted. The range ends must also fit in 32 bits, so 2147483647 + 1 on X and
// -2147483648 - 1 on Z are refused with an error that names the axis.
TEST(ChunkRange, RadiusAndOverflowLimits) {
  OpenedWorld world([](WorldBuilder& b) { b.chunk(0, 0, WorldBuilder::stone_chunk(0, 0)); });
  ASSERT_TRUE(world.handle);
  auto single = storage::chunk_range(*world.handle, 0, 0, 0);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->documents.size(), 1u);
  EXPECT_TRUE(single->absent.empty());
  EXPECT_EQ(error_of(storage::chunk_range(*world.handle, 0, 0, 33)), "area radius must be at most 32 chunks");
  EXPECT_EQ(error_of(storage::chunk_range(*world.handle, 2147483647, 0, 1)), "chunk X range overflow");
  EXPECT_EQ(error_of(storage::chunk_range(*world.handle, 0, -2147483648, 1)), "chunk Z range overflow");
}

// Every load, guarded or concurrent, has to check the write mark before it touches a region file.
// The refusal lasts only as long as the mark: once the write is finished the same handle loads the
// chunk.
TEST(GuardedLoads, RefusedWhileAWriteIsInProgress) {
  OpenedWorld world([](WorldBuilder& b) { b.chunk(0, 0, WorldBuilder::stone_chunk(0, 0)); });
  ASSERT_TRUE(world.handle);
  const WorldHandle& h = *world.handle;
  (*h.lock)->mark_write_started();
  const std::string expected = "world write is in progress";
  EXPECT_EQ(error_of(storage::load_chunk(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::load_entities(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::load_poi(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::load_chunk_bundle(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::load_entities_and_poi(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::load_chunk_bundle_concurrently(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::load_entities_and_poi_concurrently(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::chunk_range(h, 0, 0, 1)), expected);
  // The chunk exists on disk, so an empty terrain cache shows that the refusal came before its
  // region file was opened.
  EXPECT_EQ(h.storage->caches.terrain.size(), 0u);  // nothing was read
  (*h.lock)->mark_write_finished();
  EXPECT_TRUE(storage::load_chunk(h, 0, 0).value().has_value());
}

// The concurrent loads decode outside the storage mutex, with the guarded loads' results and
// evictions.
TEST(GuardedLoads, BundleKeepsTheTerrainWhenItsEntitiesAreDamaged) {
  using Bundle = Result<std::optional<storage::ChunkBundle>>;
  using SideData = Result<std::pair<storage::EntityResult, storage::PoiResult>>;
  // Pairs the two ways of loading the same documents, so that one set of expectations holds for
  // both. The function types are the contract: a bundle is a result around an optional, while the
  // side data is a pair whose halves each carry their own result.
  struct Loader {
    std::string name;
    std::function<Bundle(const WorldHandle&, std::int32_t, std::int32_t)> bundle;
    std::function<SideData(const WorldHandle&, std::int32_t, std::int32_t)> side_data;
  };
  const std::vector<Loader> loaders = {
      {"guarded", storage::load_chunk_bundle, storage::load_entities_and_poi},
      {"concurrent", storage::load_chunk_bundle_concurrently, storage::load_entities_and_poi_concurrently},
  };
  for (const Loader& load : loaders) {
    // Each loader gets a fresh world, because the checks on cache sizes depend on which files
    // earlier loads opened or closed.
    OpenedWorld world([](WorldBuilder& b) {
      b.chunk(3, 4, WorldBuilder::stone_chunk(3, 4));
      // The stored position (9, 9) disagrees with the entry (3, 4) it is saved under, which makes
      // the entities fail while the terrain of the same chunk stays readable.
      b.entity_chunk(3, 4, Compound{{"DataVersion", std::int32_t{5023}}, {"Position", NbtIntArray{9, 9}}});
      Compound broken = WorldBuilder::chunk_compound(3, 5, {});
      // An Int where a list of compounds belongs makes the terrain document itself fail to parse.
      broken.put("sections", NbtTag(std::int32_t{7}));
      b.chunk(3, 5, broken);
      // This puts a POI region file on disk that has no entry for (3, 4), so the POI of that chunk
      // reads as absent and not as an error.
      b.poi_chunk(3, 5, Compound{{"DataVersion", std::int32_t{5023}}, {"Sections", Compound{}}});
    });
    ASSERT_TRUE(world.handle);
    const WorldHandle& h = *world.handle;
    const RegionCaches& caches = h.storage->caches;
    auto bundle = load.bundle(h, 3, 4);
    ASSERT_TRUE(bundle) << bundle.error().to_string();
    ASSERT_TRUE(bundle->has_value());
    EXPECT_EQ((*bundle)->terrain.x, 3);
    // Damaged entities are reported inside the bundle. The outer result still succeeds, and the
    // terrain and the POI remain usable.
    EXPECT_EQ(error_of((*bundle)->entities), "entity chunk position does not match its region entry") << load.name;
    EXPECT_EQ((*bundle)->poi.value(), std::nullopt);
    // Missing terrain is an empty optional and not an error, and this load must leave no entity
    // file open either, or the next check would count it.
    EXPECT_EQ(load.bundle(h, 5, 5).value(), std::nullopt);
    EXPECT_EQ(caches.entities.size(), 0u) << "the failed region file was closed: " << load.name;
    // Closing a file after a failure is confined to the kind of document that failed: the terrain
    // region stays open although the entities beside it were bad.
    EXPECT_EQ(caches.terrain.size(), 1u);

    auto side = load.side_data(h, 3, 4);
    ASSERT_TRUE(side);
    EXPECT_EQ(error_of(side->first), "entity chunk position does not match its region entry") << load.name;
    EXPECT_EQ(side->second.value(), std::nullopt);

    // Terrain is the part a bundle cannot do without, so its failure becomes the error of the
    // whole load, unlike the failure of the entities above.
    EXPECT_EQ(error_of(load.bundle(h, 3, 5)), "chunk sections must be a compound list") << load.name;
    EXPECT_EQ(caches.terrain.size(), 0u) << "the failed terrain region was closed: " << load.name;
  }
}

// A read the disk has not answered yet: once armed, the next positioned read of the file at `path`
// waits inside the read until it is let go. Files opened from the path keep the hook's call, and the
// call keeps what it waits on, so the order the world and this are dropped in does not matter.
class HeldRead {
 public:
  // state_ is declared before hook_ and is therefore initialised first, which the lambda's capture
  // depends on. The lambda holds its own share of the state, not a pointer to this object.
  explicit HeldRead(const std::filesystem::path& path)
      : state_(std::make_shared<State>()), hook_(path, [state = state_] { state->hold(); }) {}

  // No notification is needed, since nothing waits for armed; the hook looks at it when the next
  // read arrives.
  void arm() {
    const std::lock_guard lock(state_->mutex);
    state_->armed = true;
  }
  // The predicate covers both orders: if the read is already parked when this is called, the wait
  // returns at once. Call arm first, and have another thread do the read, because the read blocks
  // its own thread.
  void wait_until_in_flight() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->in_flight; });
  }
  // The flag stays set, so a read that reaches its wait after this call goes straight through
  // instead of missing the wakeup.
  void let_go() {
    const std::lock_guard lock(state_->mutex);
    state_->let_go = true;
    state_->changed.notify_all();
  }

 private:
  // All three flags are guarded by the mutex, and one condition variable serves both directions:
  // the read announces that it is in flight, and the test announces that it may go on.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool in_flight = false;
    bool let_go = false;

    void hold() {
      std::unique_lock lock(mutex);
      // Taking the flag and clearing it in one step makes arming good for a single read. Reads
      // before arming, and reads after the held one, pass without waiting.
      if (!std::exchange(armed, false)) return;
      in_flight = true;
      changed.notify_all();
      // The wait gives up this state's mutex, which is what allows let_go to take it while the
      // read is parked.
      changed.wait(lock, [&] { return let_go; });
    }
  };
  std::shared_ptr<State> state_;
  platform::ReadHook hook_;
};

// A region file's read waiting on the disk holds the storage mutex no longer: reads of other region
// files go on meanwhile, and the cache may close the waiting read's file (here by overflowing with
// them), which then stays open until that read is done. One row for each document the concurrent
// loads read, the read held being that document's.
TEST(ConcurrentLoads, AReadInFlightHoldsUpNoOtherReadAndKeepsItsFileOpenThroughAnEviction) {
  // The member pointer picks which of the handle's region caches the row inspects; it has to match
  // the folder, or the eviction checks would look at a cache the held file is not in.
  struct Row {
    const char* name;
    std::filesystem::path (*folder)(const WorldHandle&);
    RegionCache RegionCaches::*cache;
    // The loads of chunk (x, 0), each reduced to the X of the held document read.
    std::function<Result<std::int32_t>(const WorldHandle&, std::int32_t)> load;
  };
  const std::vector<Row> rows = {
      {"terrain", storage::region_dir, &RegionCaches::terrain,
       [](const WorldHandle& h, std::int32_t x) -> Result<std::int32_t> {
         // Absence is turned into an error here, so the row's load yields either an X or a message
         // and a missing document cannot pass for a read one.
         const auto chunk = LOAM_TRY(storage::load_chunk_concurrently(h, x, 0));
         if (!chunk) return fail("no terrain");
         return chunk->x;
       }},
      {"entities of a bundle", storage::entities_dir, &RegionCaches::entities,
       [](const WorldHandle& h, std::int32_t x) -> Result<std::int32_t> {
         const auto bundle = LOAM_TRY(storage::load_chunk_bundle_concurrently(h, x, 0));
         if (!bundle) return fail("no terrain");
         // The entities carry their own result within a successful bundle, so they need a second
         // unwrapping before their X can be read.
         const std::optional<EntityChunk> entities = LOAM_TRY(bundle->entities);
         if (!entities) return fail("no entities");
         return entities->x;
       }},
      {"POI", storage::poi_dir, &RegionCaches::poi,
       [](const WorldHandle& h, std::int32_t x) -> Result<std::int32_t> {
         const auto side = LOAM_TRY(storage::load_entities_and_poi_concurrently(h, x, 0));
         const std::optional<PoiChunk> poi = LOAM_TRY(side.second);
         if (!poi) return fail("no POI");
         return poi->x;
       }},
  };
  for (const Row& row : rows) {
    // Region 0 holds chunks 0 and 1; regions 1 to 32 one chunk each, enough to overflow the cache.
    OpenedWorld world([](WorldBuilder& b) {
      std::vector<std::int32_t> xs{0, 1};
      // A region is 32 chunks wide, so chunk rx * 32 is the first one of region rx: 32 for region
      // 1 and 1024 for region 32.
      for (std::int32_t rx = 1; rx <= 32; ++rx) xs.push_back(rx * 32);
      for (const std::int32_t x : xs) {
        b.chunk(x, 0, WorldBuilder::stone_chunk(x, 0));
        b.entity_chunk(x, 0, Compound{{"DataVersion", std::int32_t{5023}}, {"Position", NbtIntArray{x, 0}}});
        b.poi_chunk(x, 0, Compound{{"DataVersion", std::int32_t{5023}}, {"Sections", Compound{}}});
      }
    });
    ASSERT_TRUE(world.handle);
    const WorldHandle& h = *world.handle;
    const RegionCache& cache = h.storage->caches.*row.cache;
    // Reduces success and failure alike to text. A mismatch then prints the error itself, and the
    // reader thread can hand back its outcome without making assertions of its own.
    const auto loaded = [&](std::int32_t x) {
      const Result<std::int32_t> read = row.load(h, x);
      return read ? std::to_string(*read) : read.error().to_string();
    };
    // The hook must be in place before the first load, since a file takes up the hook when it is
    // opened from the path.
    HeldRead held(row.folder(h) / "r.0.0.tda");
    // This load runs unarmed and leaves region 0 open in the cache, so the read held next is of a
    // file the cache already knows. Arming earlier would park this thread, with nobody left to let
    // it go.
    ASSERT_EQ(loaded(0), "0") << row.name;  // opens region 0
    held.arm();
    std::string in_flight;
    std::thread reader([&] { in_flight = loaded(1); });
    // A failed assertion returns from the test in the middle of the block, and destroying a thread
    // that is still joinable ends the process. The destructor covers every way out, and it must
    // let go before it joins: the other order would wait forever on a read that is still held.
    struct LetGoAndJoin {
      HeldRead& held;
      std::thread& reader;
      ~LetGoAndJoin() {
        held.let_go();
        reader.join();
      }
    };
    {
      // The enclosing block ends the guard's life, so the reader is joined before in_flight is
      // looked at and the string needs no lock.
      const LetGoAndJoin done{held, reader};
      held.wait_until_in_flight();
      // Trying the lock reports a held mutex as a failure, where a plain lock would hang. It has
      // to be released again at once, because the loads that follow take the same mutex.
      const bool free = h.storage->mutex.try_lock();
      if (free) h.storage->mutex.unlock();
      ASSERT_TRUE(free) << "the read in flight holds the storage mutex: " << row.name;
      for (std::int32_t rx = 1; rx <= 32; ++rx) ASSERT_EQ(loaded(rx * 32), std::to_string(rx * 32)) << row.name;
      // Checked while the read is still parked, which proves that region 0 was evicted during the
      // read and not after it.
      EXPECT_FALSE(cache.contains({0, 0})) << row.name;
    }
    EXPECT_EQ(in_flight, "1") << "the evicted file is read to the end: " << row.name;
    EXPECT_FALSE(cache.contains({0, 0})) << "the read does not put back a file the cache closed: " << row.name;
    // The cache is exactly full after the 32 other regions, so the finished read neither added an
    // entry nor pushed one out.
    EXPECT_EQ(cache.size(), RegionCache::kMaxOpenFiles) << row.name;
  }
}

TEST(GuardedLoads, DimensionFoldersNestByPath) {
  // The part of the dimension id before the colon becomes the first folder and the slashes of its
  // path become further ones, so a:b/c is stored under a/b/c. The builder is given the folder form
  // and the handle the id form.
  OpenedWorld world([](WorldBuilder& b) { b.chunk(0, 0, WorldBuilder::stone_chunk(0, 0), "a/b/c"); }, "a:b/c");
  ASSERT_TRUE(world.handle);
  EXPECT_EQ(storage::region_dir(*world.handle), world.handle->path / "dimensions/a/b/c/region");
  EXPECT_EQ(storage::entities_dir(*world.handle), world.handle->path / "dimensions/a/b/c/entities");
  EXPECT_EQ(storage::poi_dir(*world.handle), world.handle->path / "dimensions/a/b/c/poi");
  EXPECT_TRUE(storage::load_chunk(*world.handle, 0, 0).value().has_value());
}

TEST(DecodeChunk, DefaultsLightFlagTicksAndBlockEntities) {
  testing::SectionSpec spec;
  spec.block_palette = {testing::block_entry("voxelmoor:oak_stairs", {{"facing", "east"}}),
                        testing::block_entry("voxelmoor:mystery", {{"odd", "1"}})};
  spec.block_indices.assign(4096, 0);
  // Blocks are numbered with x fastest, then z, then y, so index 1 is the block at x 1, y 0, z 0.
  spec.block_indices[1] = 1;
  // Light packs two blocks into a byte, the lower half first: 0x21 gives block 0 the level 1 and
  // block 1 the level 2.
  spec.block_light = std::vector<std::int8_t>(2048, 0x21);

  // Entries are added one by one on top of the ordinary chunk, which lets chunk 1 carry the same
  // key twice.
  const auto chunk = [&](std::int32_t x, Compound extra) {
    Compound c = WorldBuilder::chunk_compound(x, 0, {testing::section(spec)});
    const NbtTag entries = extra.build();
    for (const NbtEntry& e : entries.compound()->entries) c.put_units(e.name, e.value);
    return c;
  };
  OpenedWorld world([&](WorldBuilder& b) {
    // Neither block tick can be read: x 17 lies outside chunk 0, which covers 0 to 15, and the
    // other entry has no t. The fluid ticks do read, but their p values of 9 and -7 are out of
    // range.
    b.chunk(0, 0,
            chunk(0, Compound{{"isLightOn", std::int8_t{1}},
                              {"block_ticks", list(TagId::Compound, {tick("voxelmoor:water", 17, 3, 1, 0),
                                                                     tick("voxelmoor:water", 1, 3, std::nullopt, 0)})},
                              {"fluid_ticks", list(TagId::Compound, {tick("voxelmoor:lava", 4, 5, 2, 9),
                                                                     tick("voxelmoor:lava", 6, 5, 3, -7)})},
                              {"block_entities", list(TagId::Compound, {Compound{{"id", str("voxelmoor:chest")}}})}}));
    b.chunk(1, 0,
            chunk(1, Compound{{"isLightOn", std::int8_t{1}},
                              {"isLightOn", std::int8_t{1}},
                              {"block_entities", list(TagId::String, {str("x")})}}));
    // An empty list has the element type End. It counts as having no block entities, whereas the
    // list of strings in chunk 1 is unusable.
    b.chunk(2, 0, chunk(2, Compound{{"isLightOn", std::int32_t{1}}, {"block_entities", list(TagId::End, {})}}));
    b.chunk(3, 0, chunk(3, Compound{}));
  });
  ASSERT_TRUE(world.handle);
  // Centre 2 with radius 2 covers x 0 to 4, which takes in all four chunks; the other positions of
  // the square are merely absent.
  auto batch = storage::chunk_range(*world.handle, 2, 0, 2);
  ASSERT_TRUE(batch) << batch.error().to_string();
  const BlockStateDefaults defaults = {
      {"voxelmoor:oak_stairs", {{"facing", "north"}, {"half", "bottom"}, {"waterlogged", "false"}}}};
  auto loaded = chunk_nbt::decode_chunk(*batch, *world.handle, defaults);
  ASSERT_TRUE(loaded) << loaded.error().to_string();

  const BlockState* stairs = loaded->block_state_ref_at(0, 0, 0);
  ASSERT_NE(stairs, nullptr);
  // A saved property wins over its default, so facing stays east and not north, while the two
  // properties missing from the save are filled in.
  EXPECT_EQ(stairs->properties,
            (std::map<std::string, std::string>{{"facing", "east"}, {"half", "bottom"}, {"waterlogged", "false"}}));
  // A block with no entry in the defaults keeps just the properties it was saved with.
  EXPECT_EQ(loaded->block_state_ref_at(1, 0, 0)->properties, (std::map<std::string, std::string>{{"odd", "1"}}));
  EXPECT_EQ(loaded->light_at(0, 0, 0, 0), std::optional<std::uint8_t>(1));

  EXPECT_TRUE(loaded->chunks.at({0, 0})->light_on);
  EXPECT_FALSE(loaded->chunks.at({1, 0})->light_on);  // the flag twice
  EXPECT_FALSE(loaded->chunks.at({2, 0})->light_on);  // an Int, not a Byte

  // A chunk whose ticks all fail to read gets no key in the map, not an empty vector.
  EXPECT_FALSE(loaded->block_ticks.contains({0, 0}));  // neither entry reads
  // p is limited to -3 to 3, so 9 becomes 3 and -7 becomes -3. The entries keep their saved order.
  EXPECT_EQ(loaded->fluid_ticks.at({0, 0}),
            (std::vector<TickRecord>{{"voxelmoor:lava", 4, 64, 5, 2, 3}, {"voxelmoor:lava", 6, 64, 5, 3, -3}}));

  const BlockEntityData& chest = loaded->block_entities.at({0, 0});
  ASSERT_EQ(chest.tag, BlockEntityData::Tag::Buffer);
  EXPECT_EQ((*chest.buffer)[0], 9);  // a List root
  EXPECT_EQ((*chest.buffer)[1], 0);  // with an empty name
  EXPECT_EQ((*chest.buffer)[2], 0);
  EXPECT_EQ(loaded->block_entities.at({1, 0}).tag, BlockEntityData::Tag::Unusable);
  EXPECT_EQ(loaded->block_entities.at({2, 0}).tag, BlockEntityData::Tag::None);
  EXPECT_EQ(loaded->block_entities.at({3, 0}).tag, BlockEntityData::Tag::None);  // no key at all
}

// Two sections whose palettes reuse each other's entries in another order, beside entries that differ
// from them only in one property value or only in the order of their properties: every block reads
// the state its own section's entry names, and each distinct state is interned once.
TEST(DecodeChunk, PaletteEntriesRepeatedAcrossSectionsKeepTheirOwnStates) {
  using Props = std::vector<std::pair<std::string, std::string>>;
  // The first two lists are one state written in two orders and must be interned together; the
  // other two each differ from it in one value and must stay apart.
  const Props north_top = {{"facing", "north"}, {"half", "top"}};
  const Props top_north = {{"half", "top"}, {"facing", "north"}};
  const Props east_top = {{"facing", "east"}, {"half", "top"}};
  const Props north_bottom = {{"facing", "north"}, {"half", "bottom"}};
  testing::SectionSpec low;
  low.y = 0;
  low.block_palette = {testing::block_entry("voxelmoor:oak_stairs", north_top), testing::block_entry("voxelmoor:stone"),
                       testing::block_entry("voxelmoor:oak_stairs", east_top)};
  low.biome_palette = {"voxelmoor:plains", "voxelmoor:desert"};
  testing::SectionSpec high;
  high.y = 1;
  high.block_palette = {testing::block_entry("voxelmoor:stone"), testing::block_entry("voxelmoor:oak_stairs", east_top),
                        testing::block_entry("voxelmoor:oak_stairs", top_north),
                        testing::block_entry("voxelmoor:oak_stairs", north_bottom)};
  high.biome_palette = {"voxelmoor:desert", "voxelmoor:plains"};
  for (testing::SectionSpec* spec : {&low, &high}) {
    spec->block_indices.resize(4096);
    for (std::size_t i = 0; i < 4096; ++i)
      spec->block_indices[i] = static_cast<std::uint32_t>(i % spec->block_palette.size());
    spec->biome_indices.resize(64);
    // A section has 4 by 4 by 4 biome cells, each four blocks wide, so alternating indices change
    // the biome between x 0 and x 4.
    for (std::size_t i = 0; i < 64; ++i) spec->biome_indices[i] = static_cast<std::uint32_t>(i % 2);
  }
  OpenedWorld world([&](WorldBuilder& b) {
    b.chunk(0, 0, WorldBuilder::chunk_compound(0, 0, {testing::section(low), testing::section(high)}));
  });
  ASSERT_TRUE(world.handle);
  auto batch = storage::chunk_range(*world.handle, 0, 0, 0);
  ASSERT_TRUE(batch) << batch.error().to_string();
  auto loaded = chunk_nbt::decode_chunk(*batch, *world.handle, {});
  ASSERT_TRUE(loaded) << loaded.error().to_string();

  // The map sorts the properties by name, so the expected state does not depend on the order they
  // are listed in.
  const auto state = [](std::string name, const Props& props) {
    return BlockState{std::move(name), std::map<std::string, std::string>(props.begin(), props.end())};
  };
  const BlockState stone = state("voxelmoor:stone", {});
  const std::vector<BlockState> low_states = {state("voxelmoor:oak_stairs", north_top), stone,
                                              state("voxelmoor:oak_stairs", east_top)};
  const std::vector<BlockState> high_states = {stone, state("voxelmoor:oak_stairs", east_top),
                                               state("voxelmoor:oak_stairs", north_top),
                                               state("voxelmoor:oak_stairs", north_bottom)};
  for (std::int32_t x = 0; x < 16; ++x) {
    const std::size_t i = static_cast<std::size_t>(x);
    EXPECT_EQ(*loaded->block_state_ref_at(x, 0, 0), low_states[i % 3]) << x;
    EXPECT_EQ(*loaded->block_state_ref_at(x, 16, 0), high_states[i % 4]) << x;
  }
  // Seven palette entries come down to four states: stone, and the stairs as north top, east top
  // and north bottom.
  EXPECT_EQ(loaded->block_states.size(), 4u);
  EXPECT_EQ(loaded->biome_cell_at(0, 0, 0), std::optional<std::string_view>("voxelmoor:plains"));
  EXPECT_EQ(loaded->biome_cell_at(4, 0, 0), std::optional<std::string_view>("voxelmoor:desert"));
  EXPECT_EQ(loaded->biome_cell_at(0, 16, 0), std::optional<std::string_view>("voxelmoor:desert"));
  EXPECT_EQ(loaded->biome_cell_at(4, 16, 0), std::optional<std::string_view>("voxelmoor:plains"));
  EXPECT_EQ(loaded->names.size(), 2u);
}

// Four sections: y 0 varied under varied sky light; y 1 air as the game writes it (one-entry palettes,
// full sky light, no block light); y 2 a two-entry palette whose data only ever names air; y 3 two
// palette entries that the defaults make the same state.
NbtTag uniform_sections_chunk(std::int32_t x, std::int32_t z = 0) {
  testing::SectionSpec varied;
  varied.y = 0;
  varied.block_palette = {testing::block_entry("voxelmoor:stone"), testing::block_entry("voxelmoor:air")};
  varied.block_indices.assign(4096, 1);
  // The first 1024 indices are four layers of 256 blocks, so stone fills y 0 to 3 and air the
  // rest.
  for (std::size_t i = 0; i < 1024; ++i) varied.block_indices[i] = 0;
  varied.biome_palette = {"voxelmoor:plains"};
  varied.sky_light = std::vector<std::int8_t>(2048, 0);
  // A byte of -1 is two levels of 15. The second half of the array covers y 8 to 15, which leaves
  // y 0 to 7 dark.
  for (std::size_t i = 1024; i < 2048; ++i) (*varied.sky_light)[i] = -1;
  varied.block_light = std::vector<std::int8_t>(2048, 0);

  testing::SectionSpec air;
  air.y = 1;
  air.block_palette = {testing::block_entry("voxelmoor:air")};
  air.biome_palette = {"voxelmoor:plains"};
  air.sky_light = std::vector<std::int8_t>(2048, -1);
  air.block_light = std::vector<std::int8_t>(2048, 0);

  testing::SectionSpec unused_entry;
  unused_entry.y = 2;
  unused_entry.block_palette = {testing::block_entry("voxelmoor:air"), testing::block_entry("voxelmoor:stone")};
  // No index names the stone entry, so the section is uniform in its data though not in its
  // palette. The biomes do the same with entry 1, so every cell is desert.
  unused_entry.block_indices.assign(4096, 0);
  unused_entry.biome_palette = {"voxelmoor:plains", "voxelmoor:desert"};
  unused_entry.biome_indices.assign(64, 1);

  testing::SectionSpec same_state;
  same_state.y = 3;
  // The two entries become one state only when the caller's defaults give these stairs a facing of
  // north; decoded without defaults they remain two.
  same_state.block_palette = {testing::block_entry("voxelmoor:oak_stairs", {{"facing", "north"}}),
                              testing::block_entry("voxelmoor:oak_stairs")};
  same_state.block_indices.resize(4096);
  for (std::size_t i = 0; i < 4096; ++i) same_state.block_indices[i] = static_cast<std::uint32_t>(i & 1);

  return WorldBuilder::chunk_compound(
      x, z,
      {testing::section(varied), testing::section(air), testing::section(unused_entry), testing::section(same_state)});
}

TEST(DecodeChunk, UniformSectionsReadAsSavedAndShareOneArrayPerValue) {
  OpenedWorld world([](WorldBuilder& b) {
    b.chunk(0, 0, uniform_sections_chunk(0));
    b.chunk(1, 0, uniform_sections_chunk(1));
  });
  ASSERT_TRUE(world.handle);
  auto batch = storage::chunk_range(*world.handle, 0, 0, 1);
  ASSERT_TRUE(batch) << batch.error().to_string();
  const BlockStateDefaults defaults = {{"voxelmoor:oak_stairs", {{"facing", "north"}}}};
  auto loaded = chunk_nbt::decode_chunk(*batch, *world.handle, defaults);
  ASSERT_TRUE(loaded) << loaded.error().to_string();

  const BlockStateId air = loaded->block_states.find(BlockState{"voxelmoor:air", {}}).value();
  const BlockStateId stairs =
      loaded->block_states.find(BlockState{"voxelmoor:oak_stairs", {{"facing", "north"}}}).value();
  // x 0 and 7 fall in chunk 0, and 16 and 31 in chunk 1. The y values lie in section 1, and adding
  // 16 or 32 reaches the same places in sections 2 and 3.
  for (std::int32_t x : {0, 7, 16, 31}) {
    for (std::int32_t z : {0, 9, 15}) {
      for (std::int32_t y : {16, 21, 31}) {
        EXPECT_EQ(loaded->block_state_at(x, y, z), air) << x << " " << y << " " << z;
        EXPECT_EQ(loaded->biome_cell_at(x, y, z), "voxelmoor:plains");
        EXPECT_EQ(loaded->light_at(x, y, z, 1), 15);
        EXPECT_EQ(loaded->light_at(x, y, z, 0), 0);
        EXPECT_EQ(loaded->block_state_at(x, y + 16, z), air);
        EXPECT_EQ(loaded->biome_cell_at(x, y + 16, z), "voxelmoor:desert");
        // Section 2 was saved without sky light, which reads as no value and must not be confused
        // with a level of 0.
        EXPECT_EQ(loaded->light_at(x, y + 16, z, 1), std::nullopt);
        EXPECT_EQ(loaded->block_state_at(x, y + 32, z), stairs);
      }
    }
  }
  EXPECT_EQ(loaded->block_state_ref_at(3, 3, 3)->name, "voxelmoor:stone");
  EXPECT_EQ(loaded->light_at(3, 3, 3, 1), 0);
  EXPECT_EQ(loaded->light_at(3, 8, 3, 1), 15);

  // Every all-air array is one array, in both chunks; the varied one is each section's own.
  const auto& first = loaded->chunks.at({0, 0})->sections;
  const auto& second = loaded->chunks.at({1, 0})->sections;
  using States = SharedArray<BlockStateId, 4096>;
  using Light = SharedArray<std::uint8_t, 2048>;
  using Biomes = SharedArray<NameId, 64>;
  // This asks whether both are the same array in memory, not whether their contents match: the
  // varied sections further down hold equal values in both chunks and still count as different.
  EXPECT_TRUE(States::same(first.at(1)->states, second.at(1)->states));
  EXPECT_TRUE(States::same(first.at(1)->states, first.at(2)->states));
  EXPECT_TRUE(States::same(first.at(3)->states, second.at(3)->states));
  EXPECT_FALSE(States::same(first.at(0)->states, second.at(0)->states));
  EXPECT_TRUE(Light::same(first.at(1)->sky_light, second.at(1)->sky_light));
  // Sharing goes by value and not by section height: the dark block light of section 0 is the
  // array that section 1 of the other chunk uses.
  EXPECT_TRUE(Light::same(first.at(0)->block_light, second.at(1)->block_light));
  EXPECT_FALSE(Light::same(first.at(0)->sky_light, second.at(0)->sky_light));
  EXPECT_TRUE(Biomes::same(first.at(0)->biomes, second.at(1)->biomes));
}

TEST(DecodeChunk, TakingTheBatchReleasesItsDocumentsAndBuildsTheSameWorld) {
  OpenedWorld world([](WorldBuilder& b) {
    b.chunk(0, 0, uniform_sections_chunk(0));
    b.chunk(1, 0, WorldBuilder::stone_chunk(1, 0));
    b.chunk(0, 1, uniform_sections_chunk(0, 1));
  });
  ASSERT_TRUE(world.handle);
  auto batch = storage::chunk_range(*world.handle, 0, 0, 1);
  ASSERT_TRUE(batch) << batch.error().to_string();
  const auto kept = chunk_nbt::decode_chunk(*batch, *world.handle, {});
  ASSERT_TRUE(kept) << kept.error().to_string();

  // Copying the batch shares its documents. Emptying the original then leaves two owners, the copy
  // and the local handle, so the count can show whether the decode released its share.
  ChunkBatch given = *batch;
  const Shared<ChunkDocument> document = batch->documents.at({1, 0});
  batch.value() = ChunkBatch();
  ASSERT_EQ(document.use_count(), 2u);
  const auto taken = chunk_nbt::decode_chunk(std::move(given), *world.handle, {});
  ASSERT_TRUE(taken) << taken.error().to_string();
  // One owner is left, the local handle, so the decode kept no document alive in the world it
  // built.
  EXPECT_EQ(document.use_count(), 1u);

  // Equal registries in equal order make the ids of the two worlds interchangeable, which is what
  // lets the sections below be compared by id.
  EXPECT_EQ(taken->block_states.values(), kept->block_states.values());
  EXPECT_EQ(taken->names.values(), kept->names.values());
  EXPECT_EQ(taken->requested_chunks, kept->requested_chunks);
  ASSERT_EQ(taken->chunks.size(), kept->chunks.size());
  for (const auto& [pos, chunk] : kept->chunks) {
    const Chunk& other = *taken->chunks.at(pos);
    ASSERT_EQ(other.sections.size(), chunk->sections.size());
    for (const auto& [y, section] : chunk->sections) {
      const Section& mine = *other.sections.at(y);
      EXPECT_EQ(*mine.states, *section->states) << pos.x << " " << pos.z << " " << int{y};
      EXPECT_EQ(mine.biomes.has_value(), section->biomes.has_value());
      // Biomes and sky light may be missing, so their presence is compared first and the contents
      // are read only where there are some.
      if (section->biomes) {
        EXPECT_EQ(*mine.biomes, *section->biomes);
      }
      EXPECT_EQ(mine.sky_light.has_value(), section->sky_light.has_value());
      if (section->sky_light) {
        EXPECT_EQ(*mine.sky_light, *section->sky_light);
      }
    }
  }
}

TEST(GuardedLoads, SectionsOfALoadedChunkOutliveItsDocument) {
  OpenedWorld world([](WorldBuilder& b) { b.chunk(0, 0, WorldBuilder::stone_chunk(0, 0)); });
  ASSERT_TRUE(world.handle);
  std::optional<ChunkDocument> document = storage::load_chunk(*world.handle, 0, 0).value();
  ASSERT_TRUE(document);
  // Moving the sections out and then dropping the document shows that the packed indices keep
  // their own hold on the data they read from.
  std::vector<RawSection> sections = std::move(document->sections);
  document.reset();  // the parsed compound the packed indices came from goes with it
  std::vector<std::uint32_t> expected(4096, 1);
  std::fill_n(expected.begin(), 1024, 0u);
  EXPECT_EQ(sections.at(0).block_indices.unpacked(), expected);
  // Index 1023 is the last stone block, at x 15, y 3, z 15, read straight from the packed form
  // without unpacking the rest.
  EXPECT_EQ(sections.at(0).block_indices[1023], 0u);
}

TEST(DecodeChunk, InvalidUtf16IsRefused) {
  testing::SectionSpec spec;
  // 0xDC00 is the second half of a surrogate pair, and without a first half before it the text has
  // no valid conversion.
  spec.block_palette = {Compound{{"Name", NbtTag(TarnString(1, u'\xDC00'))}}};
  OpenedWorld world(
      [&](WorldBuilder& b) { b.chunk(0, 0, WorldBuilder::chunk_compound(0, 0, {testing::section(spec)})); });
  ASSERT_TRUE(world.handle);
  auto batch = storage::chunk_range(*world.handle, 0, 0, 0);
  ASSERT_TRUE(batch) << batch.error().to_string();
  EXPECT_EQ(error_of(chunk_nbt::decode_chunk(*batch, *world.handle, {})), "block identifier contains invalid UTF-16");
  // The batch is given away last, since the borrowing decode above still needs its documents.
  EXPECT_EQ(error_of(chunk_nbt::decode_chunk(std::move(*batch), *world.handle, {})),
            "block identifier contains invalid UTF-16");
}

// A tick has to be a compound with a text id, a t, and a position inside the chunk it is read for.
// The four refusals break these in turn: a bare Int, x 17 in chunk 0, no t, and a number as the
// id.
TEST(ReadTick, EntriesThatDoNotRead) {
  EXPECT_FALSE(chunk_nbt::read_tick(0, 0, NbtTag(std::int32_t{1})));
  EXPECT_FALSE(chunk_nbt::read_tick(0, 0, tick("a", 17, 0, 1, 0)));
  EXPECT_FALSE(chunk_nbt::read_tick(0, 0, tick("a", 1, 0, std::nullopt, 0)));
  EXPECT_FALSE(
      chunk_nbt::read_tick(0, 0, Compound{{"i", std::int32_t{1}}, {"x", 1}, {"y", 1}, {"z", 1}, {"t", 1}, {"p", 1}}));
  // Any of these numeric types will do for a coordinate, and a fraction is cut towards zero: -1.5
  // becomes -1, where rounding down would give -2. Chunk -1 covers blocks -16 to -1, so z -16 is
  // the lowest one it accepts.
  auto negative = chunk_nbt::read_tick(
      -1, -1,
      Compound{{"i", str("b")}, {"x", -1.5}, {"y", std::int8_t{3}}, {"z", std::int64_t{-16}}, {"t", 4}, {"p", 1}});
  ASSERT_TRUE(negative);
  EXPECT_EQ(*negative, (TickRecord{"b", -1, 3, -16, 4, 1}));
}

}  // namespace
}  // namespace loam
